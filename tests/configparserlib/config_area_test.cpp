/*
 * Exercises CConfigArea and CConfigGroup, which file CConfigParam objects under lower-cased group
 * and parameter names while the objects keep their names as given. AddParam puts a parameter into
 * the group its lower-cased group name maps to. FindParam answers a miss with an empty pointer,
 * while GetParam throws a runtime_exc_t whose what() appends each layer's "--tr:" line. The tests
 * also show AddOrUpdateParam copying only a value into a parameter already held, and AddGroup
 * replacing a group.
 */
#include "configparserlib/config_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "exc/runtime_exc.h"

namespace {

using configparserlib::CConfigArea;
using configparserlib::CConfigGroup;
using configparserlib::CConfigParam;

// The given value also becomes the default, the description is empty and the fifth argument leaves
// the parameter undocumented.
std::shared_ptr<CConfigParam> MakeParam(const std::string& group, const std::string& name,
                                        const std::string& value = "v") {
  return std::make_shared<CConfigParam>(CUtf8String(group), CUtf8String(name), CUtf8String(value),
                                        CUtf8String(""), false);
}

TEST(CConfigArea, FindsParametersWithoutRegardToLetterCase) {
  CConfigArea area;
  const auto fips = MakeParam("general", "fipsMode");
  area.AddParam(fips);
  EXPECT_EQ(fips, area.FindParam(CUtf8String("GENERAL"), CUtf8String("FIPSMODE")));
  EXPECT_EQ(fips, area.GetParam(CUtf8String("General"), CUtf8String("fipsmode")));
  // The lookup ignores case, but the stored object still reports "fipsMode" as it was given.
  EXPECT_EQ("fipsMode", area.FindParam(CUtf8String("GENERAL"), CUtf8String("FIPSMODE"))->GetName());

  const auto other = MakeParam("GENERAL", "other");
  area.AddParam(other);
  // "GENERAL" and "general" map to one key, and the group keeps the name of the parameter that
  // created it.
  ASSERT_EQ(1u, area.GetGroups().size());
  const std::shared_ptr<CConfigGroup> group = area.GetGroups().at("general");
  EXPECT_EQ("general", group->GetName());
  EXPECT_EQ(2u, group->GetParams().size());
  EXPECT_EQ(other, group->FindParam(CUtf8String("OTHER")));
  // Any casing returns the existing group instead of adding one.
  EXPECT_EQ(group, area.GetOrAddGroup(CUtf8String("GeNeRaL")));
}

// Only ASCII letters are lower-cased: the multi-byte sequences in the group and key names are kept
// byte for byte in the key.
TEST(CConfigArea, LowerCasingLeavesNonAsciiBytesAlone) {
  CConfigArea area;
  const auto param = MakeParam("Gr\xC3\x84uppe", "K\xC3\xA9Y");
  area.AddParam(param);
  EXPECT_EQ(1u, area.GetGroups().count("gr\xC3\x84uppe"));
  EXPECT_EQ(param, area.FindParam(CUtf8String("GR\xC3\x84UPPE"), CUtf8String("k\xC3\xA9y")));
  // Differs from the stored name only inside a non-ASCII sequence, which lower-casing does not
  // touch, so the lookup misses.
  EXPECT_FALSE(area.FindParam(CUtf8String("gr\xC3\xA4uppe"), CUtf8String("k\xC3\xA9y")));
}

// Adding a name that differs only in case throws. The group's trace names the stored group
// "general", while the area's trace names the caller's "General".
TEST(CConfigArea, ASecondNameDifferingOnlyInCaseIsRefusedAndTheFirstStays) {
  CConfigArea area;
  const auto first = MakeParam("general", "fipsMode");
  area.AddParam(first);
  try {
    area.AddParam(MakeParam("General", "FipsMode"));
    // Reached only if AddParam did not throw.
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ(
        "Record with name [FipsMode] already exist.\n"
        "--tr:CConfigGroup: Failed to add record to group [general].\n"
        "--tr:CConfigArea: Failed to register parameter [FipsMode] for group [General].",
        e.what());
  }
  // The failed add left the first parameter as the only entry.
  EXPECT_EQ(first, area.FindParam(CUtf8String("general"), CUtf8String("fipsmode")));
  EXPECT_EQ(1u, area.GetGroups().at("general")->GetParams().size());
}

// A missing key in an existing group and a missing group give the same message.
// CConfigGroup::GetParam throws it without the area's trace line.
TEST(CConfigArea, MissingParametersAreEmptyForFindAndAnErrorForGet) {
  CConfigArea area;
  EXPECT_TRUE(area.GetGroups().empty());
  EXPECT_FALSE(area.FindParam(CUtf8String("g"), CUtf8String("x")));
  area.AddParam(MakeParam("g", "y"));
  EXPECT_FALSE(area.FindParam(CUtf8String("g"), CUtf8String("x")));
  try {
    area.GetParam(CUtf8String("g"), CUtf8String("x"));
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ(
        "Parameter [x] is not found in group [g].\n"
        "--tr:CConfigArea: Failed to get parameter [x] of group [g].",
        e.what());
  }
  try {
    area.GetParam(CUtf8String("none"), CUtf8String("x"));
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ(
        "Parameter [x] is not found in group [none].\n"
        "--tr:CConfigArea: Failed to get parameter [x] of group [none].",
        e.what());
  }
  try {
    area.GetGroups().at("g")->GetParam(CUtf8String("x"));
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Parameter [x] is not found in group [g].", e.what());
  }
}

// AddOrUpdateParam keeps the filed object and copies in only the new value. Default, name,
// description, documented flag and separator stay, so value "2" against default "1" makes it
// modified.
TEST(CConfigGroup, AddOrUpdateChangesOnlyTheFiledValue) {
  CConfigGroup group(CUtf8String("g"));
  const auto filed = std::make_shared<CConfigParam>(CUtf8String("g"), CUtf8String("Key"), CUtf8String("1"),
                                                    CUtf8String("desc"), true, true, ';');
  group.AddOrUpdateParam(filed);
  EXPECT_EQ(filed, group.FindParam(CUtf8String("key")));

  const auto update = std::make_shared<CConfigParam>(CUtf8String("G"), CUtf8String("KEY"), CUtf8String("2"),
                                                     CUtf8String("other"), false);
  group.AddOrUpdateParam(update);
  ASSERT_EQ(filed, group.FindParam(CUtf8String("key")));
  EXPECT_EQ("2", filed->GetValue());
  EXPECT_EQ("1", filed->GetDefaultValue());
  EXPECT_EQ("Key", filed->GetName());
  EXPECT_EQ("desc", filed->GetDescription());
  EXPECT_TRUE(filed->IsDocumented());
  EXPECT_EQ(';', filed->GetSeparator());
  EXPECT_TRUE(filed->IsModified());
  EXPECT_EQ(1u, group.GetParams().size());

  // SetParam, unlike AddOrUpdateParam, puts the given object itself in place.
  group.SetParam(update);
  EXPECT_EQ(update, group.FindParam(CUtf8String("key")));
}

// A name that lower-cases to an existing key replaces that group with an empty one named as given,
// so its parameters are no longer found.
TEST(CConfigArea, AddGroupReplacesAGroupOfTheSameLowerCasedName) {
  CConfigArea area;
  area.AddParam(MakeParam("g", "x"));
  const auto fresh = area.AddGroup(CUtf8String("G"));
  EXPECT_EQ("G", fresh->GetName());
  EXPECT_EQ(fresh, area.GetGroups().at("g"));
  EXPECT_FALSE(area.FindParam(CUtf8String("g"), CUtf8String("x")));
}

}  // namespace
