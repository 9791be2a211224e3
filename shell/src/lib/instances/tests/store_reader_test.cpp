#include "shell/src/lib/instances/store_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

const Instance kA{"a", "Alpha", "https://alpha.example/"};
const Instance kB{"b", "Beta", "https://beta.example/"};

struct AcceptedCase {
  const char* name;
  std::string text;
  Store expected;
};

TEST(StoreReader, accepted_forms_table) {
  const std::vector<AcceptedCase> cases = {
      {"object_form",
       R"({"instances":[{"id":"a","name":"Alpha","address":"https://alpha.example/"}],"active":"a"})",
       {{kA}, "a"}},
      {"members_in_any_order",
       R"({"active":"b","instances":[{"address":"https://beta.example/","name":"Beta","id":"b"}]})",
       {{kB}, "b"}},
      {"active_missing_reads_empty", R"({"instances":[]})", {{}, ""}},
      {"active_not_repaired_here", R"({"instances":[],"active":"zzz"})", {{}, "zzz"}},
      {"array_form_list_alone", R"([[["a","Alpha","https://alpha.example/"]]])", {{kA}, ""}},
      {"array_form_list_and_active", R"([[], "x"])", {{}, "x"}},
      {"instance_as_array_of_three",
       R"({"instances":[["b","Beta","https://beta.example/"]]})",
       {{kB}, ""}},
      {"forms_mixed_in_one_list",
       R"({"instances":[["a","Alpha","https://alpha.example/"],)"
       R"({"id":"b","name":"Beta","address":"https://beta.example/"}]})",
       {{kA, kB}, ""}},
      {"unknown_members_skipped_at_both_levels",
       R"({"x":{"instances":1,"y":[null,true,1.5e3,{"z":[]}]},"instances":[)"
       R"({"id":"a","extra":[[{"id":2}]],"name":"Alpha","address":"https://alpha.example/"}],)"
       R"("version":-1,"active":"a"})",
       {{kA}, "a"}},
      {"unknown_names_may_repeat", R"({"x":1,"x":2,"instances":[],"x":"3"})", {{}, ""}},
      {"member_names_compare_after_unescaping",
       R"({"\u0069nstances":[],"act\u0069ve":"a"})",
       {{}, "a"}},
      {"same_id_twice_both_kept",
       R"({"instances":[["a","Alpha","https://alpha.example/"],["a","Alpha","https://alpha.example/"]]})",
       {{kA, kA}, ""}},
      {"empty_texts_kept", R"({"instances":[["","",""]],"active":""})", {{{"", "", ""}}, ""}},
      {"white_space_around_everything",
       " \t\r\n{ \"instances\" : [ ] , \"active\" : \"\" } \n\t ",
       {{}, ""}},
      {"string_escapes_decoded",
       R"({"instances":[["\"\\\/\b\f\n\r\t","\u00e4\ud83d\ude00","\u0000"]]})",
       {{{"\"\\/\b\f\n\r\t", "\xC3\xA4\xF0\x9F\x98\x80", std::string(1, '\0')}}, ""}},
      {"raw_utf8_in_strings",
       "{\"instances\":[[\"i\",\"Gr\xC3\xBC\xC3\x9F"
       "e\",\"x\"]]}",
       {{{"i",
          "Gr\xC3\xBC\xC3\x9F"
          "e",
          "x"}},
        ""}},
      {"any_json_in_skipped_values",
       R"({"big":1e400,"small":-1e-400,"lone":"\ud800","x":[1e400,"\udc00",{"\udbff":0}],)"
       R"("long":)" +
           std::string(401, '9') +
           R"(,"instances":[{"id":"a","z":"\ud800","name":"Alpha","address":"https://alpha.example/"}]})",
       {{kA}, ""}},
      {"member_name_with_a_lone_surrogate_is_another_name",
       R"({"\ud800instances":1,"instances":[]})",
       {{}, ""}},
      {"byte_order_mark_at_the_start_skipped",
       "\xEF\xBB\xBF{\"instances\":[[\"a\",\"Alpha\",\"https://alpha.example/"
       "\"]],\"active\":\"a\"}",
       {{kA}, "a"}},
      {"deeply_nested_skipped_value",
       "{\"deep\":" + std::string(10000, '[') + std::string(10000, ']') + ",\"instances\":[]}",
       {{}, ""}},
  };
  for (const auto& c : cases) {
    base::Result<Store, std::string> read = read_store_text(c.text);
    ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error();
    EXPECT_EQ(*read, c.expected) << c.name;
  }
}

struct RefusedCase {
  const char* name;
  std::string text;
};

TEST(StoreReader, refused_forms_table) {
  const std::vector<RefusedCase> cases = {
      {"empty_text", ""},
      {"only_white_space", " \n\t\r "},
      {"white_space_then_byte_order_mark", " \xEF\xBB\xBF{\"instances\":[]}"},
      {"two_byte_order_marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"instances\":[]}"},
      {"byte_order_mark_alone", "\xEF\xBB\xBF"},
      {"byte_order_mark_before_a_string", "\xEF\xBB\xBF\"instances\""},
      {"top_level_string", R"("instances")"},
      {"top_level_number", "1"},
      {"top_level_true", "true"},
      {"top_level_false", "false"},
      {"top_level_null", "null"},
      {"instances_missing", R"({"active":""})"},
      {"instances_null", R"({"instances":null})"},
      {"instances_object", R"({"instances":{}})"},
      {"instances_repeated", R"({"instances":[],"instances":[]})"},
      {"active_repeated", R"({"instances":[],"active":"","active":""})"},
      {"active_null", R"({"instances":[],"active":null})"},
      {"active_number", R"({"instances":[],"active":1})"},
      {"member_name_case_differs", R"({"Instances":[]})"},
      {"empty_top_level_array", "[]"},
      {"three_element_top_level_array", R"([[],"a","b"])"},
      {"array_form_active_not_string", "[[],null]"},
      {"array_form_first_not_list", R"(["a"])"},
      {"instance_string", R"({"instances":["a"]})"},
      {"instance_null", R"({"instances":[null]})"},
      {"instance_array_of_two", R"({"instances":[["a","b"]]})"},
      {"instance_array_of_four", R"({"instances":[["a","b","c","d"]]})"},
      {"instance_array_with_number", R"({"instances":[["a",1,"c"]]})"},
      {"instance_id_missing", R"({"instances":[{"name":"n","address":"x"}]})"},
      {"instance_address_missing", R"({"instances":[{"id":"i","name":"n"}]})"},
      {"instance_id_repeated", R"({"instances":[{"id":"i","id":"j","name":"n","address":"x"}]})"},
      {"instance_name_repeated",
       R"({"instances":[{"id":"i","name":"n","name":"m","address":"x"}]})"},
      {"instance_address_repeated",
       R"({"instances":[{"id":"i","name":"n","address":"x","address":"y"}]})"},
      {"instance_name_null", R"({"instances":[{"id":"i","name":null,"address":"x"}]})"},
      {"second_value_after_object", R"({"instances":[]}{})"},
      {"stray_comma_after_object", R"({"instances":[]},)"},
      {"nul_byte_after_object", std::string("{\"instances\":[]}\0", 17)},
      {"nul_byte_after_object_then_text", std::string("{\"instances\":[]}\0xyz", 20)},
      {"trailing_comma_in_object", R"({"instances":[],})"},
      {"trailing_comma_in_list", R"({"instances":[["a","b","c"],]})"},
      {"comment", "{\"instances\":[] /* c */}"},
      {"line_comment", "{\"instances\":[]} // c"},
      {"single_quotes", "{'instances':[]}"},
      {"raw_tab_in_string", "{\"instances\":[],\"active\":\"a\tb\"}"},
      {"raw_line_feed_in_string", "{\"instances\":[],\"active\":\"a\nb\"}"},
      {"lone_high_surrogate_escape", R"({"instances":[],"active":"\ud800"})"},
      {"lone_low_surrogate_escape", R"({"instances":[],"active":"\udc00"})"},
      {"lone_surrogate_in_a_name", R"({"instances":[["a","\ud800","x"]]})"},
      {"lone_surrogate_in_an_object_address",
       R"({"instances":[{"id":"a","name":"n","address":"\udfff"}]})"},
      {"bad_escape", R"({"instances":[],"active":"\x41"})"},
      {"syntax_error_inside_skipped_value", R"({"x":[1,2,],"instances":[]})"},
      {"leading_zero_in_skipped_number", R"({"x":01,"instances":[]})"},
      {"invalid_utf8_in_string", "{\"instances\":[],\"active\":\"\xC3\"}"},
      {"invalid_utf8_outside_string", "{\"instances\":[]}\xFF"},
      {"unclosed_object", R"({"instances":[])"},
      {"refusal_before_a_later_syntax_error", R"({"instances":null,)"},
  };
  for (const auto& c : cases) {
    base::Result<Store, std::string> read = read_store_text(c.text);
    EXPECT_FALSE(read.has_value()) << c.name;
    if (!read) {
      EXPECT_FALSE(read.error().empty()) << c.name;
    }
  }
}

struct ReasonCase {
  const char* name;
  std::string text;
  std::string fragment;  // the reason names the record
};

TEST(StoreReader, refusal_reasons_name_the_records) {
  const std::vector<ReasonCase> cases = {
      {"missing_instances", R"({})", "struct Store"},
      {"store_array_too_long", R"([[],"a","b"])", "struct Store with 2 elements"},
      {"store_array_empty", "[]", "struct Store with 2 elements"},
      {"instance_duplicate_id", R"({"instances":[{"id":"a","id":"b"}]})", "struct Instance"},
      {"instance_array_short", R"({"instances":[["a"]]})", "struct Instance with 3 elements"},
      {"syntax", "{", "syntax error"},
  };
  for (const auto& c : cases) {
    base::Result<Store, std::string> read = read_store_text(c.text);
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_NE(read.error().find(c.fragment), std::string::npos) << c.name << ": " << read.error();
  }
}

TEST(StoreReader, read_instances_reads_a_bare_list_by_the_same_rules) {
  base::Result<std::vector<Instance>, std::string> list =
      read_instances(R"([["a","Alpha","https://alpha.example/"],{"id":"b","name":"Beta",)"
                     R"("address":"https://beta.example/","z":{}}])");
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(*list, (std::vector<Instance>{kA, kB}));

  EXPECT_TRUE(read_instances("[]").has_value());
  EXPECT_FALSE(read_instances("null").has_value());
  EXPECT_FALSE(read_instances("[] []").has_value());
  EXPECT_FALSE(read_instances(R"([{"id":"a","id":"a","name":"","address":""}])").has_value());
}

}  // namespace
}  // namespace brindlemoor
