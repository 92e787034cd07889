/*
 * Tests CConfigParam, a CParamRecord that also holds a default value. The constructor stores the
 * given value as both value and default. IsModified and IsDefault compare the two byte for byte.
 * GetValueAs and SetValueAs convert through text. When GetValueAs cannot convert the value, it
 * logs a two-line warning naming the type and converts the default instead. If the default fails
 * too, its exception leaves after the warning. A plain CParamRecord answers IsDefault with false.
 */
#include "configparserlib/config_param.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "support/log_lines.h"

namespace {

using configparserlib::CConfigParam;
using configparserlib::CParamRecord;

// Group "s", key "k", description "d", documented, and the value given as the default.
CConfigParam MakeParam(const std::string& value) {
  return CConfigParam(CUtf8String("s"), CUtf8String("k"), CUtf8String(value), CUtf8String("d"), true);
}

TEST(CConfigParam, ConstructorTakesValueAsDefaultThenDescription) {
  const CConfigParam param(CUtf8String("General"), CUtf8String("fipsMode"), CUtf8String("true"),
                           CUtf8String("Enable FIPS mode"), true);
  EXPECT_EQ("General", param.GetGroup());
  EXPECT_EQ("fipsMode", param.GetName());
  EXPECT_EQ("true", param.GetValue());
  EXPECT_EQ("true", param.GetDefaultValue());
  EXPECT_EQ("Enable FIPS mode", param.GetDescription());
  EXPECT_TRUE(param.IsDocumented());
  // Without the sixth and seventh arguments there is no separator, yet GetSeparator still reports
  // ','.
  EXPECT_FALSE(param.HasSeparator());
  EXPECT_EQ(',', param.GetSeparator());

  const CConfigParam listed(CUtf8String("g"), CUtf8String("n"), CUtf8String(""), CUtf8String(""), false, true,
                            ';');
  EXPECT_FALSE(listed.IsDocumented());
  EXPECT_TRUE(listed.HasSeparator());
  EXPECT_EQ(';', listed.GetSeparator());
}

// "10" and "010" are equal as numbers but differ as bytes, so the second counts as modified;
// likewise "" against " ".
TEST(CConfigParam, ModifiedIsAByteComparisonWithTheDefault) {
  struct Case {
    std::string defaultText;
    std::string value;
    bool modified;
  } cases[] = {
      {"false", "False", true}, {"15", "15 ", true},       {"10", "010", true},
      {"", " ", true},          {"false", "false", false}, {"", "", false},
  };
  for (const Case& c : cases) {
    CConfigParam param = MakeParam(c.defaultText);
    EXPECT_FALSE(param.IsModified()) << "new: " << c.defaultText;
    EXPECT_TRUE(param.IsDefault()) << "new: " << c.defaultText;
    param.SetValue(CUtf8String(c.value));
    EXPECT_EQ(c.modified, param.IsModified()) << c.defaultText << " / " << c.value;
    EXPECT_EQ(!c.modified, param.IsDefault()) << c.defaultText << " / " << c.value;
    // Modified is worked out from the current value each time, so restoring the default clears it.
    param.SetValue(param.GetDefaultValue());
    EXPECT_FALSE(param.IsModified()) << "set back: " << c.defaultText;
  }
  // An embedded NUL is a byte like any other.
  CConfigParam binary = MakeParam(std::string("a\0b", 3));
  binary.SetValue(CUtf8String(std::string("a\0c", 3)));
  EXPECT_TRUE(binary.IsModified());
}

// The base class reports false whatever its value, even empty.
TEST(CParamRecord, APlainRecordIsNeverDefault) {
  CParamRecord record(CUtf8String("g"), CUtf8String("n"), CUtf8String("v"), CUtf8String("d"));
  EXPECT_FALSE(record.IsDefault());
  EXPECT_EQ("v", record.GetValue());
  EXPECT_EQ("d", record.GetDescription());
  record.SetValue(CUtf8String(""));
  EXPECT_FALSE(record.IsDefault());
  // Through the base, a parameter answers for itself.
  const std::shared_ptr<CParamRecord> param = std::make_shared<CConfigParam>(MakeParam("x"));
  EXPECT_TRUE(param->IsDefault());
}

// "abc" is not an unsigned long, so the default "10" is converted and 10 returned. The warning
// names the type as "m" and is followed by the underlying error under ">>". The stored value stays
// "abc".
TEST(CConfigParam, GetValueAsFallsBackToTheDefaultWithATwoLineWarning) {
  CConfigParam param = MakeParam("10");
  param.SetValue(CUtf8String("abc"));
  log_lines_t log;
  EXPECT_EQ(10u, param.GetValueAs<unsigned long>());
  EXPECT_EQ((std::vector<std::string>{
                "configpar| WARN|CConfigParam: Failed to get value converted to m. Default used.",
                "configpar| >>  |Failed to convert string to type m.",
            }),
            log.With("configpar|"));
  EXPECT_EQ("abc", param.GetValue());
}

// "-1" read as an unsigned type gives that type's maximum, and as bool gives true. An empty value
// reads as false and 0. None of these logs a warning.
TEST(CConfigParam, GetValueAsReadsEachTypeAndSaturatesSilently) {
  log_lines_t log;
  CConfigParam param = MakeParam("0");
  param.SetValue(CUtf8String("-1"));
  EXPECT_EQ(std::numeric_limits<unsigned long>::max(), param.GetValueAs<unsigned long>());
  EXPECT_EQ(std::numeric_limits<unsigned int>::max(), param.GetValueAs<unsigned int>());
  EXPECT_EQ(-1, param.GetValueAs<long>());
  EXPECT_EQ(-1.0f, param.GetValueAs<float>());
  EXPECT_TRUE(param.GetValueAs<bool>());
  param.SetValue(CUtf8String(""));
  EXPECT_FALSE(param.GetValueAs<bool>());
  EXPECT_EQ(0u, param.GetValueAs<unsigned long>());
  EXPECT_TRUE(log.With("configpar|").empty());
}

// Value "x" and default "ten" both fail. The warning is logged first, then the default's
// conversion error escapes, naming unsigned int as "j".
TEST(CConfigParam, ADefaultThatFailsTooLetsItsExceptionLeaveAfterTheWarning) {
  CConfigParam param = MakeParam("ten");
  param.SetValue(CUtf8String("x"));
  log_lines_t log;
  try {
    param.GetValueAs<unsigned int>();
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to convert string to type j.", e.what());
  }
  EXPECT_EQ((std::vector<std::string>{
                "configpar| WARN|CConfigParam: Failed to get value converted to j. Default used.",
                "configpar| >>  |Failed to convert string to type j.",
            }),
            log.With("configpar|"));
}

// Text comes from a plain stream: 0.9f prints as "0.9" and reads back equal, 1e6f prints as
// "1e+06", the largest unsigned long keeps all its digits, and bools print as "1" and "0".
TEST(CConfigParam, SetValueAsPrintsWithAPlainStream) {
  CConfigParam param = MakeParam("true");
  param.SetValueAs<float>(0.9f);
  EXPECT_EQ("0.9", param.GetValue());
  EXPECT_EQ(0.9f, param.GetValueAs<float>());
  param.SetValueAs<float>(1e6f);
  EXPECT_EQ("1e+06", param.GetValue());
  param.SetValueAs<unsigned long>(18446744073709551615ul);
  EXPECT_EQ("18446744073709551615", param.GetValue());
  EXPECT_EQ(18446744073709551615ul, param.GetValueAs<unsigned long>());
  param.SetValueAs<unsigned int>(42u);
  EXPECT_EQ("42", param.GetValue());
  param.SetValueAs<bool>(true);
  EXPECT_EQ("1", param.GetValue());
  EXPECT_TRUE(param.GetValueAs<bool>());
  // "1" differs from the default "true", so the parameter counts as modified.
  EXPECT_TRUE(param.IsModified());
  param.SetValueAs<bool>(false);
  EXPECT_EQ("0", param.GetValue());
}

}  // namespace
