/*
 * Tests the typed holders that register one key of a section in a CConfigArea and read it back.
 * Registration turns the default into text according to the value's type. Each read converts the
 * stored text, falls back to the default when conversion fails, and clamps to the holder's bounds,
 * logging a warning for each case. A holder registers once, and an area accepts a name once
 * regardless of case. AConfFileScope groups holders under one section.
 */
#include "conffile/conf_file_param.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"
#include "exc/runtime_exc.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

using configparserlib::CConfigArea;
using wdrcommonlib::conffile::AConfFileScope;
using wdrcommonlib::conffile::CConfFileParam;
using wdrcommonlib::conffile::CConfFileParamBase;

// Returns the stored text as held by the area, not a converted value.
std::string TextOf(const CConfigArea& area, const std::string& section, const std::string& key) {
  return area.GetParam(CUtf8String(section), CUtf8String(key))->GetValue();
}

TEST(CConfFileParam, DefaultsBecomeTextByTheirKind) {
  CConfigArea area;
  CConfFileParam<bool> yes("s", "yes");
  CConfFileParam<bool> no("s", "no");
  CConfFileParamBase<unsigned short> port("s", "port");
  CConfFileParamBase<int> priority("s", "priority");
  CConfFileParam<unsigned int> count("s", "count");
  CConfFileParam<long> shift("s", "shift");
  CConfFileParam<unsigned long> size("s", "size");
  CConfFileParam<float> rate("s", "rate");
  CConfFileParamBase<std::string> path("s", "path");
  CConfFileParamBase<std::vector<std::string>> systems("s", "systems", ';');
  CConfFileParamBase<std::vector<std::string>> none("s", "none");
  CConfFileParamBase<std::vector<std::string>> stores("s", "stores");
  yes.Register(area, true, "d", true);
  no.Register(area, false, "d", true);
  port.Register(area, 10808, "d", true);
  priority.Register(area, -5, "d", true);
  count.Register(area, 4294967295u, "d", true);
  // Written as minus max minus one because the literal 9223372036854775808 does not fit in long.
  shift.Register(area, -9223372036854775807L - 1, "d", true);
  size.Register(area, 15728640ul, "d", true);
  rate.Register(area, 0.9f, "d", true);
  path.Register(area, "/var/log/oskel", "d", true);
  systems.Register(area, {"nfs", "nfs3"}, "d", true);
  none.Register(area, {}, "d", true);
  // An empty item is kept, so the default text has two separators in a row.
  stores.Register(area, {"a", "", "b"}, "d", true);

  const struct {
    std::string key;
    std::string text;
  } cases[] = {
      {"yes", "true"},
      {"no", "false"},
      {"port", "10808"},
      {"priority", "-5"},
      {"count", "4294967295"},
      {"shift", "-9223372036854775808"},
      {"size", "15728640"},
      {"rate", "0.9"},
      {"path", "/var/log/oskel"},
      {"systems", "nfs;nfs3"},
      {"none", ""},
      {"stores", "a,,b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, TextOf(area, "s", c.key)) << c.key;

  ASSERT_EQ(1u, area.GetGroups().size());
  for (const auto& entry : area.GetGroups().at("s")->GetParams()) {
    // Every area parameter reports ',' as its separator, whatever separator the holder used for
    // its default text.
    EXPECT_TRUE(entry.second->HasSeparator()) << entry.first;
    EXPECT_EQ(',', entry.second->GetSeparator()) << entry.first;
    EXPECT_TRUE(entry.second->IsDefault()) << entry.first;
    EXPECT_EQ("d", entry.second->GetDescription()) << entry.first;
  }
  // The holder itself keeps the ';' it was built with.
  EXPECT_EQ(';', systems.GetSeparator());
  // Lookup ignores the case of both section and key.
  EXPECT_EQ(path.GetParam(), area.FindParam(CUtf8String("S"), CUtf8String("PATH")));
}

TEST(CConfFileParam, RegistrationKeepsTheDocumentedFlag) {
  CConfigArea area;
  CConfFileParam<bool> documented("s", "documented");
  CConfFileParam<bool> hidden("s", "hidden");
  documented.Register(area, true, "", true);
  hidden.Register(area, true, "", false);
  EXPECT_TRUE(documented.GetParam()->IsDocumented());
  EXPECT_FALSE(hidden.GetParam()->IsDocumented());
}

TEST(CConfFileParam, BoundsDefaultToTheLimitsOfTheType) {
  EXPECT_EQ(false, CConfFileParam<bool>("s", "k").GetMin());
  EXPECT_EQ(true, CConfFileParam<bool>("s", "k").GetMax());
  EXPECT_EQ(0u, CConfFileParam<unsigned int>("s", "k").GetMin());
  EXPECT_EQ(4294967295u, CConfFileParam<unsigned int>("s", "k").GetMax());
  EXPECT_EQ(18446744073709551615ul, CConfFileParam<unsigned long>("s", "k").GetMax());
  EXPECT_EQ(std::numeric_limits<long>::min(), CConfFileParam<long>("s", "k").GetMin());
  // An unbounded float holder's minimum is the smallest positive normal float, not the lowest
  // value, so zero and negative text are raised to it.
  EXPECT_EQ(1.17549435e-38f, CConfFileParam<float>("s", "k").GetMin());
  EXPECT_EQ(3.40282347e+38f, CConfFileParam<float>("s", "k").GetMax());
  EXPECT_EQ(',', CConfFileParam<float>("s", "k").GetSeparator());
}

// Reads `text` twice through the holder: the warnings come again on every read and the text stays.
template <class T>
void ExpectRead(CConfFileParam<T>& holder, const std::string& text, T expected,
                const std::vector<std::string>& warnings) {
  // The text is stored as given. Reading does not rewrite it, which the third check inside the
  // loop confirms.
  holder.GetParam()->SetValue(CUtf8String(text));
  // A fresh capture on each pass shows the warnings are logged again on every read, not only the
  // first.
  for (int read = 0; read < 2; ++read) {
    log_lines_t log;
    EXPECT_EQ(expected, holder.Get()) << text;
    EXPECT_EQ(warnings, log.With("WARN|")) << text;
    EXPECT_EQ(text, holder.GetParam()->GetValue());
  }
}

TEST(CConfFileParam, ReadsAreConvertedDefaultedAndClamped) {
  CConfigArea area;
  CConfFileParam<float> rate("s", "k");
  CConfFileParam<unsigned int> bounded("s", "b", 1, 10);
  CConfFileParam<unsigned long> size("s", "size");
  CConfFileParam<bool> flag("s", "flag");
  rate.Register(area, 0.9f, "", true);
  bounded.Register(area, 5, "", true);
  size.Register(area, 7, "", true);
  flag.Register(area, true, "", true);

  // The message prints the float minimum as [0], while the value returned is the smallest positive
  // normal float.
  ExpectRead(rate, "0", 1.17549435e-38f,
             {"wdrcommon| WARN|Value of parameter [s.k] < minimal [0]. Minimal will used."});
  ExpectRead(rate, "-3", 1.17549435e-38f,
             {"wdrcommon| WARN|Value of parameter [s.k] < minimal [0]. Minimal will used."});
  ExpectRead(rate, "0.9", 0.9f, {});
  // Text above the float range reads as the maximum with no warning.
  ExpectRead(rate, "1e39", 3.40282347e+38f, {});
  ExpectRead(bounded, "0", 1u,
             {"wdrcommon| WARN|Value of parameter [s.b] < minimal [1]. Minimal will used."});
  ExpectRead(bounded, "11", 10u,
             {"wdrcommon| WARN|Value of parameter [s.b] > maximal [10]. Maximal will used."});
  ExpectRead(bounded, "10", 10u, {});
  // Text that does not convert gives the registered default 5, with the parser's warning instead
  // of a bounds warning.
  ExpectRead(bounded, "x", 5u,
             {"configpar| WARN|CConfigParam: Failed to get value converted to j. Default used."});
  // Both -1 and a number one past the largest unsigned long read as that largest value, with no
  // warning.
  ExpectRead(size, "-1", 18446744073709551615ul, {});
  ExpectRead(size, "18446744073709551616", 18446744073709551615ul, {});
  // Empty text reads as false with no warning, while "TRUE" in capitals fails conversion and gives
  // the default true.
  ExpectRead(flag, "", false, {});
  ExpectRead(flag, "TRUE", true,
             {"configpar| WARN|CConfigParam: Failed to get value converted to b. Default used."});
  ExpectRead(flag, "false", false, {});
}

TEST(CConfFileParam, ADefaultBelowTheMinimumIsRaisedToo) {
  CConfigArea area;
  CConfFileParam<unsigned int> bounded("s", "b", 1, 10);
  // A default below the minimum is accepted at registration; only the read clamps it.
  bounded.Register(area, 0, "", true);
  bounded.GetParam()->SetValue(CUtf8String("many"));
  log_lines_t log;
  EXPECT_EQ(1u, bounded.Get());
  // Conversion fails first and yields the default 0, then the clamp raises it to 1, so two
  // warnings come in that order.
  EXPECT_EQ((std::vector<std::string>{
                "configpar| WARN|CConfigParam: Failed to get value converted to j. Default used.",
                "wdrcommon| WARN|Value of parameter [s.b] < minimal [1]. Minimal will used.",
            }),
            log.With("WARN|"));
}

TEST(CConfFileParam, StringReadsGiveTheTextUnchanged) {
  CConfigArea area;
  CConfFileParamBase<std::string> path("s", "path");
  path.Register(area, "/opt", "", false);
  path.GetParam()->SetValue(CUtf8String(" any text "));
  // The leading and trailing spaces survive the read.
  EXPECT_EQ(" any text ", path.Get());
}

TEST(CConfFileParam, AnUnregisteredHolderRefusesToRead) {
  const CConfFileParam<unsigned long> size("s", "k");
  const CConfFileParamBase<std::string> path("s", "k");
  // Both holder kinds throw on a read before any registration, and GetParam stays empty.
  EXPECT_EQ("Param [k] for group [s] is not registered.", what_of<exc::runtime_exc_t>([&] { size.Get(); }));
  EXPECT_EQ("Param [k] for group [s] is not registered.", what_of<exc::runtime_exc_t>([&] { path.Get(); }));
  EXPECT_FALSE(size.GetParam());
}

TEST(CConfFileParam, ASecondRegistrationFailsAndTheAreaKeepsTheFirst) {
  CConfigArea area;
  CConfFileParam<unsigned long> size("s", "k");
  size.Register(area, 1, "first", true);
  const auto first = size.GetParam();
  // The holder refuses the second call itself, before the area is asked, so the area keeps the
  // first parameter with its text 1.
  EXPECT_EQ(
      "Pointer on parameter already set.\n"
      "--tr:CConfFileParamBase: Failed to register parameter [s.k].",
      what_of<exc::runtime_exc_t>([&] { size.Register(area, 2, "second", true); }));
  EXPECT_EQ(first, size.GetParam());
  EXPECT_EQ(first, area.FindParam(CUtf8String("s"), CUtf8String("k")));
  EXPECT_EQ("1", first->GetValue());
}

TEST(CConfFileParam, ARefusalOfTheAreaCarriesTheHolderTrace) {
  CConfigArea area;
  CConfFileParam<bool> first("s", "k");
  CConfFileParam<bool> twin("S", "K");
  first.Register(area, true, "", true);
  // S.K clashes with s.k because the area compares names without case. Each layer adds a "--tr:"
  // line, innermost first.
  EXPECT_EQ(
      "Record with name [K] already exist.\n"
      "--tr:CConfigGroup: Failed to add record to group [s].\n"
      "--tr:CConfigArea: Failed to register parameter [K] for group [S].\n"
      "--tr:CConfFileParamBase: Failed to register parameter [S.K].",
      what_of<exc::runtime_exc_t>([&] { twin.Register(area, false, "", true); }));
  // The holder keeps the parameter it made, though the area refused it.
  ASSERT_TRUE(twin.GetParam());
  // The area still maps the name to the first holder's parameter.
  EXPECT_EQ(first.GetParam(), area.FindParam(CUtf8String("s"), CUtf8String("k")));
}

// A scope of three keys, as the agent configuration's sections are built.
class CTestScope : public AConfFileScope {
 public:
  // The base is constructed before the members, so GetSection already returns "test" when the
  // holders are initialized.
  CTestScope() : AConfFileScope("test"), m_flag(GetSection(), "flag"), m_path(GetSection(), "path") {}

  void RegisterParams(CConfigArea& area) override {
    m_flag.Register(area, true, "A flag", true);
    m_path.Register(area, "/tmp", "A path", false);
  }

  CConfFileParam<bool> m_flag;
  CConfFileParamBase<std::string> m_path;
};

TEST(AConfFileScope, RegistersItsHoldersOnceUnderItsSection) {
  CConfigArea area;
  CTestScope scope;
  EXPECT_EQ("test", scope.GetSection());
  EXPECT_EQ("Param [flag] for group [test] is not registered.",
            what_of<exc::runtime_exc_t>([&] { scope.m_flag.Get(); }));
  scope.RegisterParams(area);
  EXPECT_TRUE(scope.m_flag.Get());
  EXPECT_EQ("/tmp", scope.m_path.Get());
  EXPECT_EQ(2u, area.GetGroups().at("test")->GetParams().size());
  // The second RegisterParams fails at its first holder, flag, so path is not tried again.
  EXPECT_EQ(
      "Pointer on parameter already set.\n"
      "--tr:CConfFileParamBase: Failed to register parameter [test.flag].",
      what_of<exc::runtime_exc_t>([&] { scope.RegisterParams(area); }));

  // The parameters outlive the scope in the area.
  const auto path = scope.m_path.GetParam();
  {
    CConfigArea other;
    // Deleting the scope through its base type leaves the parameter alive, because the area
    // "other" still shares ownership of it.
    auto* owned = new CTestScope;
    owned->RegisterParams(other);
    const std::weak_ptr<configparserlib::CConfigParam> param = owned->m_path.GetParam();
    delete static_cast<AConfFileScope*>(owned);
    EXPECT_FALSE(param.expired());
  }
  // The first area still holds path after the failed second registration.
  EXPECT_EQ(path, area.FindParam(CUtf8String("test"), CUtf8String("path")));
}

}  // namespace
