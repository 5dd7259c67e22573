#include "base/values.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ValuesTest, DottedPathsWalkIntoNestedDictionaries) {
  DictionaryValue dict;
  dict.SetString("intl.app_locale", "de");
  dict.SetInteger("a.b.c", 7);
  dict.Set("flag", Value(true));
  dict.SetString("wide", std::wstring_view(L"\u00e9t\u00e9"));

  std::string locale;
  EXPECT_TRUE(dict.GetString("intl.app_locale", &locale));
  EXPECT_EQ("de", locale);
  const DictionaryValue* intl = nullptr;
  ASSERT_TRUE(dict.GetDictionary("intl", &intl));
  EXPECT_TRUE(intl->HasKey("app_locale"));
  int c = 0;
  EXPECT_TRUE(dict.GetInteger("a.b.c", &c));
  EXPECT_EQ(7, c);
  std::wstring wide;
  EXPECT_TRUE(dict.GetString("wide", &wide));
  EXPECT_EQ(L"\u00e9t\u00e9", wide);
  std::string utf8;
  EXPECT_TRUE(dict.GetString("wide", &utf8));
  EXPECT_EQ("\xc3\xa9t\xc3\xa9", utf8);

  // Missing members and members on the way that are not dictionaries.
  EXPECT_FALSE(dict.GetString("intl.missing", &locale));
  EXPECT_FALSE(dict.GetInteger("flag.x", &c));
  EXPECT_FALSE(dict.Get("a.b.c.d", static_cast<const Value**>(nullptr)));
}

TEST(ValuesTest, WrongTypeFailsWithoutConverting) {
  DictionaryValue dict;
  dict.SetString("s", "1");
  dict.SetInteger("i", 3);
  dict.Set("b", Value(true));
  dict.SetDouble("d", 2.5);

  int i = -1;
  bool b = false;
  std::string s = "untouched";
  double d = 0;
  EXPECT_FALSE(dict.GetInteger("s", &i));
  EXPECT_FALSE(dict.GetInteger("b", &i));
  EXPECT_FALSE(dict.GetInteger("d", &i));
  EXPECT_FALSE(dict.GetBoolean("i", &b));
  EXPECT_FALSE(dict.GetString("i", &s));
  EXPECT_FALSE(dict.GetDictionary("s", static_cast<const DictionaryValue**>(nullptr)));
  EXPECT_FALSE(dict.GetList("s", static_cast<const ListValue**>(nullptr)));
  EXPECT_EQ(-1, i);
  EXPECT_EQ("untouched", s);
  // A double may be read from an integer.
  EXPECT_TRUE(dict.GetDouble("i", &d));
  EXPECT_EQ(3.0, d);
  EXPECT_TRUE(dict.GetDouble("d", &d));
  EXPECT_EQ(2.5, d);
}

TEST(ValuesTest, KeysWithDotsNeedTheUnexpandedForms) {
  DictionaryValue dict;
  dict.SetWithoutPathExpansion("component.dll", Value("ok"));
  dict.SetString("component.dll", "nested");

  std::string value;
  EXPECT_TRUE(dict.GetStringWithoutPathExpansion("component.dll", &value));
  EXPECT_EQ("ok", value);
  EXPECT_TRUE(dict.GetString("component.dll", &value));
  EXPECT_EQ("nested", value);
  EXPECT_EQ(2u, dict.size());

  EXPECT_TRUE(dict.RemoveWithoutPathExpansion("component.dll"));
  EXPECT_FALSE(dict.GetStringWithoutPathExpansion("component.dll", &value));
  EXPECT_TRUE(dict.GetString("component.dll", &value));
}

TEST(ValuesTest, SetReplacesWhatStandsInTheWayAndRemoveKeepsParents) {
  DictionaryValue dict;
  dict.SetInteger("a", 1);
  dict.SetInteger("a.b", 2);  // "a" was not a dictionary: it becomes one.
  int b = 0;
  EXPECT_TRUE(dict.GetInteger("a.b", &b));
  EXPECT_EQ(2, b);

  Value removed;
  EXPECT_TRUE(dict.Remove("a.b", &removed));
  EXPECT_EQ(Value(2), removed);
  EXPECT_FALSE(dict.Remove("a.b"));
  EXPECT_FALSE(dict.Remove("x.y"));
  const DictionaryValue* a = nullptr;
  ASSERT_TRUE(dict.GetDictionary("a", &a));
  EXPECT_TRUE(a->empty());
}

TEST(ValuesTest, CloneIsDeepAndEqualityComparesContents) {
  DictionaryValue dict;
  dict.SetString("x.y", "1");
  ListValue list;
  list.Append(Value(1));
  list.AppendString("two");
  dict.Set("list", Value(std::move(list)));
  dict.Set("blob", Value(Value::BlobStorage{1, 2, 3}));

  DictionaryValue copy = dict.Clone();
  EXPECT_EQ(dict, copy);
  copy.SetString("x.y", "2");
  EXPECT_FALSE(dict == copy);
  std::string y;
  EXPECT_TRUE(dict.GetString("x.y", &y));
  EXPECT_EQ("1", y);

  // Types matter: 1 and 1.0 differ.
  EXPECT_FALSE(Value(1) == Value(1.0));
  EXPECT_EQ(Value(Value::Type::LIST), Value(ListValue()));
}

TEST(ValuesTest, MergeDictionaryMergesNestedAndReplacesTheRest) {
  DictionaryValue base;
  base.SetString("keep", "k");
  base.SetString("nested.old", "o");
  base.SetString("nested.both", "base");
  base.SetString("replaced.inner", "gone");

  DictionaryValue other;
  other.SetString("nested.both", "other");
  other.SetString("nested.new", "n");
  other.SetInteger("replaced", 5);

  base.MergeDictionary(other);
  std::string text;
  EXPECT_TRUE(base.GetString("keep", &text));
  EXPECT_TRUE(base.GetString("nested.old", &text));
  EXPECT_TRUE(base.GetString("nested.both", &text));
  EXPECT_EQ("other", text);
  EXPECT_TRUE(base.GetString("nested.new", &text));
  int replaced = 0;
  EXPECT_TRUE(base.GetInteger("replaced", &replaced));
  EXPECT_EQ(5, replaced);
  // The merged-in values are copies.
  other.SetString("nested.new", "changed");
  EXPECT_TRUE(base.GetString("nested.new", &text));
  EXPECT_EQ("n", text);
}

}  // namespace
}  // namespace base
