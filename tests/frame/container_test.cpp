// The standalone container, the control life cycle and the roster.
#include <gtest/gtest.h>
#include <orvalisx.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orvalisx/control.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/sortx.hpp"

namespace orvalisx {
namespace {

TEST(StandaloneContainer, ModesMessagesAndChangeNotices) {
  StandaloneContainer container;
  EXPECT_TRUE(container.UserMode());
  container.set_user_mode(false);
  EXPECT_FALSE(container.UserMode());
  std::string shown;
  container.set_message_sink([&](std::string_view text) { shown = text; });
  container.MessageBox("hello");
  EXPECT_EQ(shown, "hello");
  container.PropertyChanged("SortOrder");
  container.PropertyChanged("xx");
  container.PropertyChanged("SortOrder");
  EXPECT_EQ(container.changed_properties(), (std::vector<std::string>{"SortOrder", "xx"}));
  container.clear_changed_properties();
  container.PropertyChanged("xx");
  EXPECT_EQ(container.changed_properties(), (std::vector<std::string>{"xx"}));
  // Names that differ in one character, the first or the last, or in
  // length only, are different names, whichever was reported last.
  for (const char* name : {"xy", "yy", "x", "xx", "xxx", "xy"}) container.PropertyChanged(name);
  EXPECT_EQ(container.changed_properties(), (std::vector<std::string>{"xx", "xy", "yy", "x", "xxx"}));
}

TEST(StandaloneContainer, EachThreadHasItsOwn) {
  StandaloneContainer* here = &StandaloneContainer::for_thread();
  StandaloneContainer* there = nullptr;
  std::thread([&] { there = &StandaloneContainer::for_thread(); }).join();
  EXPECT_NE(here, there);
  EXPECT_EQ(here, &StandaloneContainer::for_thread());
}

// A control made in its thread's own container (the default) keeps that
// container after the thread has ended: its notices and saves still reach
// the store it was made with, not the container of a later thread (which
// may well take the ended thread's memory).
TEST(StandaloneContainer, AControlKeepsTheContainerOfTheThreadThatMadeIt) {
  std::unique_ptr<SortX> sorter;
  std::thread([&] {
    sorter = std::make_unique<SortX>();
    sorter->InitNew();
    sorter->SortOrder(1);
    sorter->WriteProperties();
  }).join();
  std::thread([] {
    SortX other;
    other.SortOrder(7);
    other.WriteProperties();
  }).join();

  sorter->SortOrder(2);
  EXPECT_EQ(dynamic_cast<StandaloneContainer&>(sorter->container()).changed_properties(),
            std::vector<std::string>{"SortOrder"});
  sorter->ReadProperties();
  EXPECT_EQ(sorter->SortOrder(), 1);
  sorter->SortOrder(3);
  sorter->WriteProperties();
  sorter->SortOrder(0);
  sorter->ReadProperties();
  EXPECT_EQ(sorter->SortOrder(), 3);
  EXPECT_NE(&sorter->container(), &StandaloneContainer::for_thread());
  // The last control goes, and the container with it (AddressSanitizer's
  // leak check sees it freed).
  sorter.reset();
}

/// Makes the calling thread's container hold a token (in its message sink)
/// and returns a weak reference to it: expired once the container is gone.
std::weak_ptr<int> token_in_thread_container() {
  auto token = std::make_shared<int>(0);
  StandaloneContainer::for_thread().set_message_sink([token](std::string_view) {});
  return token;
}

// The thread's container goes with the last of its thread and the controls
// made in it, C or C++; the C handle of an ended thread holds no share.
TEST(StandaloneContainer, TheThreadsContainerGoesWithTheLastOfItsThreadAndControls) {
  std::weak_ptr<int> container;
  std::unique_ptr<SortX> sorter;
  ox_sortx* c_sorter = nullptr;
  std::thread([&] {
    container = token_in_thread_container();
    ASSERT_NE(ox_thread_container(), nullptr);
    sorter = std::make_unique<SortX>();
    ASSERT_EQ(ox_sortx_create(nullptr, &c_sorter), 0);
  }).join();
  EXPECT_FALSE(container.expired());
  sorter.reset();
  EXPECT_FALSE(container.expired()) << "the C control holds it too";
  ox_sortx_destroy(c_sorter);
  EXPECT_TRUE(container.expired());

  std::thread([&] {
    container = token_in_thread_container();
    ASSERT_NE(ox_thread_container(), nullptr);
  }).join();
  EXPECT_TRUE(container.expired()) << "no control: it goes with its thread";
}

TEST(Roster, ProgIdsAndFixedDistinctIdentifiers) {
  const char* names[] = {
      "FFTX",  "KalmanFtX",       "LeastSqX",         "SigProcX",      "SortX",          "EncryptX",
      "RootX", "cpointer_double", "cpointer_integer", "cpointer_long", "cpointer_single"};
  std::set<std::string_view> ids;
  for (const char* name : names) {
    const ClassInfo* info = find_class(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->prog_id, "OrvalisX." + std::string(name));
    EXPECT_EQ(find_class(info->prog_id), info);
    EXPECT_EQ(info->class_id.size(), 36u);
    ids.insert(info->class_id);
    ids.insert(info->interface_id);
  }
  EXPECT_EQ(ids.size(), 2 * std::size(names));
  EXPECT_EQ(find_class("OrvalisX.Nothing"), nullptr);
}

TEST(Roster, CreateControlRunsTheNewInstanceEvent) {
  StandaloneContainer container;
  container.properties().write("SortOrder", Variant::from_long(1), Variant());
  std::unique_ptr<Control> control = create_control("OrvalisX.SortX", container);
  auto* sorter = dynamic_cast<SortX*>(control.get());
  ASSERT_NE(sorter, nullptr);
  EXPECT_EQ(sorter->SortOrder(), 0) << "a new instance ignores the store";
  EXPECT_EQ(sorter->prog_id(), "OrvalisX.SortX");
  EXPECT_EQ(&sorter->container(), &container);
  for (const char* bad : {"OrvalisX.Nothing", "SortX", "OrvalisX.cpointer_double"}) {
    try {
      create_control(bad, container);
      ADD_FAILURE() << bad;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::cannot_create_object) << bad;
      EXPECT_EQ(std::string(e.what()), std::string("Cannot create object: ") + bad);
    }
  }
}

}  // namespace
}  // namespace orvalisx
