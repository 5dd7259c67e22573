/*
 * Tests the path of a feature state from its source to the answer of a registry. Local registries
 * check precedence among defaults, readers and forced states. The list and command-line readers
 * are run alone, and the states they append are compared in order. The last test goes the whole
 * way round: command line, process-wide registry, a child's command line, and a second registry
 * that reads it.
 */
#include "base/features/feature_registry.h"

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/features/command_line_feature_reader.h"
#include "base/features/feature_switches.h"
#include "base/features/list_feature_reader.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/logging.h"
#include "base/values.h"

namespace base {
namespace {

// Supplies a fixed list of states in the given order, repeats and undeclared names included, so
// that precedence can be tested without parsing anything.
class StatesReader : public FeatureReader {
 public:
  explicit StatesReader(std::vector<FeatureState> states) : states_(std::move(states)) {}
  void ReadFeatures(std::vector<FeatureState>* states) override {
    states->insert(states->end(), states_.begin(), states_.end());
  }

 private:
  std::vector<FeatureState> states_;
};

TEST(FeatureRegistryTest, Precedence) {
  FeatureRegistry registry;
  registry.Register("on-fixed", true, false);
  registry.Register("off-fixed", false, false);
  registry.Register("on-open", true, true);
  registry.Register("off-open", false, true);
  registry.Register("untouched", true, true);
  // A second declaration of a name does not count.
  registry.Register("off-open", true, false);

  StatesReader first({{"on-fixed", false},
                      {"off-fixed", true},
                      {"on-open", true},
                      {"off-open", true},
                      {"undeclared", true}});
  registry.Initialize(&first);
  // A later reader wins over an earlier one, and within a reader the last
  // state of a name wins.
  StatesReader second({{"on-open", true}, {"on-open", false}, {"Off-Open", false}});
  registry.Initialize(&second);

  // The fixed features keep their defaults although the first reader said the opposite of both.
  EXPECT_TRUE(registry.IsEnabled("on-fixed"));
  EXPECT_FALSE(registry.IsEnabled("off-fixed"));
  // The second reader's last word, false, beats its own earlier true and the first reader's true.
  EXPECT_FALSE(registry.IsEnabled("on-open"));
  // "Off-Open" in the second reader differs in case, so it is another name and the first reader's
  // true still stands.
  EXPECT_TRUE(registry.IsEnabled("off-open"));
  EXPECT_TRUE(registry.IsEnabled("untouched"));
  // A reader cannot bring a feature into being: its state is stored, but without a declaration the
  // answer is off.
  EXPECT_FALSE(registry.IsEnabled("undeclared"));
  EXPECT_FALSE(registry.IsEnabled("ON-FIXED"));
  // Five states from the first reader and three from the second. Repeats, undeclared names and
  // states of fixed features are all kept in this list; they are sorted out when a feature is
  // asked for.
  EXPECT_EQ(8u, registry.GetFeatureStates().size());
}

// A forced state decides over declarations and readers alike, fixed or
// not, and travels after what the readers said.
TEST(FeatureRegistryTest, ForcedStatesComeFirstAndLast) {
  FeatureRegistry registry;
  EXPECT_FALSE(registry.IsInitialized());
  registry.Register("off-fixed", false, false);
  registry.Register("on-open", true, true);
  StatesReader reader({{"on-open", true}});
  registry.Initialize(&reader);
  EXPECT_TRUE(registry.IsInitialized());

  // The registry stores the addresses of these four, not copies, so they must be named objects
  // that live through the last question asked below.
  const FeatureState on{"off-fixed", true};
  const FeatureState off{"on-open", false};
  const FeatureState on_again{"on-open", true};
  const FeatureState undeclared{"undeclared", true};
  for (const FeatureState* forced : {&on, &off, &on_again, &undeclared}) registry.Force(forced);
  EXPECT_TRUE(registry.IsEnabled("off-fixed"));
  // Forced off by |off| and then on by |on_again|: the later one wins.
  EXPECT_TRUE(registry.IsEnabled("on-open"));
  // Forcing needs no declaration, unlike a state from a reader.
  EXPECT_TRUE(registry.IsEnabled("undeclared"));
  // A later reader does not undo them.
  StatesReader later({{"on-open", false}, {"off-fixed", false}});
  registry.Initialize(&later);
  EXPECT_TRUE(registry.IsEnabled("on-open"));
  EXPECT_TRUE(registry.IsEnabled("off-fixed"));

  // Both readers' states come first although the second reader ran after the forcing, because
  // forced states are kept in a list of their own and added at the end.
  const std::vector<FeatureState> expected = {
      {"on-open", true}, {"on-open", false}, {"off-fixed", false}, on, off, on_again, undeclared};
  EXPECT_EQ(expected, registry.GetFeatureStates());
}

TEST(ListFeatureReaderTest, ReadsNameAtOneOrTwo) {
  // Of the strings, "c@3" has an unknown state, "d" has one part and "e@1@2" three, and "f@" and
  // "g@x" have no number; all of these are skipped. Blanks around the name and the number are
  // trimmed, and "01" reads as 1.
  ListValue list;
  for (const char* entry :
       {"a@1", " b @ 2 ", "a@2", "c@3", "d", "e@1@2", "f@", "@1", "g@x", "h@01"})
    list.AppendString(entry);
  // Elements that are not strings are passed over without ending the read.
  list.Append(Value(1));
  list.Append(Value(Value::Type::LIST));
  std::vector<FeatureState> states;
  ListFeatureReader(list).ReadFeatures(&states);
  // Both states of "a" survive, as choosing between them is left to the registry. "@1" gives a
  // state with an empty name, since the reader does not check names.
  const std::vector<FeatureState> expected = {
      {"a", true}, {"b", false}, {"a", false}, {"", true}, {"h", true}};
  EXPECT_EQ(expected, states);
}

TEST(CommandLineFeatureReaderTest, ReadsOnOffAndWarnsAboutTheRest) {
  ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  const FilePath log_file = temp_dir.GetPath().Append(L"log.txt");
  ASSERT_TRUE(logging::BaseInitLoggingImpl({log_file}));

  // "--with-feature=x" lacks the colon and "--without-feature:f" has another prefix, so neither is
  // read nor warned about. The prefix is taken off once, which leaves "with-feature:g" as the name
  // in the last switch. The order differs from the expected one to show the sorting by switch
  // name.
  const CommandLine command_line = CommandLine::FromString(
      L"setup.exe --with-feature:b=off --with-feature:a --with-feature:c=on "
      L"--with-feature:d=ON --with-feature:e=\x00f6n --with-feature=x --without-feature:f=on "
      L"--with-feature:with-feature:g=on");
  std::vector<FeatureState> states;
  CommandLineFeatureReader(command_line).ReadFeatures(&states);
  logging::CloseLogFile();

  // In switch-name order.
  const std::vector<FeatureState> expected = {
      {"a", true}, {"b", false}, {"c", true}, {"with-feature:g", true}};
  EXPECT_EQ(expected, states);
  std::string log;
  ASSERT_TRUE(ReadFileToString(log_file, &log));
  // Values compare with case, so "ON" is refused and the feature gets no state at all.
  EXPECT_NE(std::string::npos,
            log.find("with-feature:d has unhandled value: \"ON\" did you mean \"on\" or "
                     "\"off\"? Using default setting."))
      << log;
  // The value U+00F6 "n" reaches the log as UTF-8, where the first character is the two bytes C3
  // B6.
  EXPECT_NE(std::string::npos, log.find("with-feature:e has unhandled value: \"\xc3\xb6n\""))
      << log;
}

TEST(FeatureSwitchesTest, StatesTravelToAChild) {
  // The process-wide registry outlives this test and keeps what is added to it, hence names that
  // no other test here uses.
  GetFeatureRegistry()->Register("feature-switches-test-x", false, true);
  GetFeatureRegistry()->Register("feature-switches-test-y", false, true);
  const CommandLine parent = CommandLine::FromString(
      L"setup.exe --with-feature:feature-switches-test-x=on "
      L"--with-feature:feature-switches-test-y");
  CommandLineFeatureReader reader(parent);
  GetFeatureRegistry()->Initialize(&reader);
  EXPECT_TRUE(IsFeatureEnabled("feature-switches-test-y"));

  CommandLine child(FilePath(L"setup.exe"));
  AppendFeatureSwitches(&child);
  EXPECT_EQ("on", child.GetSwitchValueASCII("with-feature:feature-switches-test-x"));
  // The parent gave this switch no value; what travels on is the state, written out as "on".
  EXPECT_EQ("on", child.GetSwitchValueASCII("with-feature:feature-switches-test-y"));

  // Plays the registry of the child process: it knows the default, off, and learns the rest from
  // the command line alone.
  FeatureRegistry child_registry;
  child_registry.Register("feature-switches-test-x", false, true);
  CommandLineFeatureReader child_reader(child);
  child_registry.Initialize(&child_reader);
  EXPECT_TRUE(child_registry.IsEnabled("feature-switches-test-x"));
}

}  // namespace
}  // namespace base
