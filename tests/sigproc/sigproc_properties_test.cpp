// SigProcX's persisted properties, Init_Filter's refusal in run mode and the band-split restart.
#include <gtest/gtest.h>

#include <sstream>

#include "orvalisx/orvalisx.hpp"

namespace {

using namespace orvalisx;

constexpr const char* kKeysInOrder[] = {"Low_pass_kernal", "High_pass_kernal", "Init_Filter",
                                        "Alpha_Gain", "Beta_Gain"};

TEST(SigProcXProperties, SavesTheFiveKeysInOrderAndLoadsThemBack) {
  StandaloneContainer saved;
  SigProcX original(saved);
  original.InitNew();
  original.Low_pass_kernal(12);
  original.High_pass_kernal(3);
  original.Init_Filter(True);
  original.Alpha_Gain(0.625);
  original.Beta_Gain(-1.5e-7);
  EXPECT_EQ(saved.changed_properties(),
            std::vector<std::string>(std::begin(kKeysInOrder), std::end(kKeysInOrder)));
  original.WriteProperties();

  std::stringstream document;
  saved.properties().save(document);
  std::string line;
  for (const char* key : kKeysInOrder) {
    ASSERT_TRUE(std::getline(document, line));
    EXPECT_EQ(line.substr(0, line.find('\t')), key);
  }
  EXPECT_FALSE(std::getline(document, line));

  StandaloneContainer loaded;
  document.clear();
  document.seekg(0);
  loaded.properties().load(document);
  loaded.set_user_mode(false);
  SigProcX copy(loaded);
  copy.ReadProperties();
  EXPECT_EQ(copy.Low_pass_kernal(), 12);
  EXPECT_EQ(copy.High_pass_kernal(), 3);
  EXPECT_EQ(copy.Init_Filter(), True);
  EXPECT_EQ(copy.Alpha_Gain(), 0.625);
  EXPECT_EQ(copy.Beta_Gain(), -1.5e-7);
  EXPECT_TRUE(loaded.changed_properties().empty());
}

TEST(SigProcXProperties, MissingKeysLoadAsZeroAndNewInstancesStartAtZero) {
  StandaloneContainer empty;
  empty.set_user_mode(false);
  SigProcX loaded(empty);
  loaded.ReadProperties();
  SigProcX fresh(empty);
  fresh.InitNew();
  for (SigProcX* s : {&loaded, &fresh}) {
    EXPECT_EQ(s->Low_pass_kernal(), 0);
    EXPECT_EQ(s->High_pass_kernal(), 0);
    EXPECT_EQ(s->Init_Filter(), False);
    EXPECT_EQ(s->Alpha_Gain(), 0.0);
    EXPECT_EQ(s->Beta_Gain(), 0.0);
  }
}

TEST(SigProcXProperties, InitFilterReadIsRefusedInRunModeOnly) {
  StandaloneContainer host;
  SigProcX s(host);
  s.InitNew();
  s.Init_Filter(True);
  try {
    (void)s.Init_Filter();
    FAIL() << "no error in run mode";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 393);
  }
  host.set_user_mode(false);
  EXPECT_EQ(s.Init_Filter(), True);
}

TEST(SigProcXProperties, CreatedByProgId) {
  StandaloneContainer host;
  std::unique_ptr<Control> control = create_control("OrvalisX.SigProcX", host);
  ASSERT_NE(dynamic_cast<SigProcX*>(control.get()), nullptr);
  EXPECT_EQ(control->prog_id(), "OrvalisX.SigProcX");
}

}  // namespace
