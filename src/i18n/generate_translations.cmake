# Generates the typed translation accessors and the compiled text tables from the
# per-locale JSON files, so the catalogue has one source of truth.
#
#   cmake -DDATA_DIR=<dir with en.json ...> -DOUT_DIR=<dir> -P generate_translations.cmake
#
# en.json defines the keys, their order and the template parameters. Another locale
# may lack a key (it then falls back to English at run time, and the catalogue test
# fails), but may not hold a key that English lacks, since no accessor would exist.

cmake_minimum_required(VERSION 3.25)

set(LOCALES en de es fr it)

if(NOT DATA_DIR OR NOT OUT_DIR)
  message(FATAL_ERROR "DATA_DIR and OUT_DIR are required")
endif()

# Words that cannot be C++ identifiers, and Qt's lower-case keyword macros.
set(RESERVED_WORDS
  alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
  char16_t char32_t class compl concept const consteval constexpr constinit const_cast
  continue co_await co_return co_yield decltype default delete do double dynamic_cast
  else enum explicit export extern false float for friend goto if inline int long
  mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
  public register reinterpret_cast requires return short signed sizeof static
  static_assert static_cast struct switch template this thread_local throw true try
  typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
  xor_eq signals slots emit foreach forever)

function(identifier out word)
  if(word IN_LIST RESERVED_WORDS)
    set(word "${word}_")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

function(camel_case out word)
  string(REPLACE "_" ";" parts "${word}")
  set(result "")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 head)
    string(SUBSTRING "${part}" 1 -1 tail)
    string(TOUPPER "${head}" head)
    string(APPEND result "${head}${tail}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The text as the body of a C++ u"..." literal.
function(cxx_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Parameter names of a template text, in order of first appearance.
function(template_parameters out text)
  string(REGEX MATCHALL "{[A-Za-z_][A-Za-z0-9_]*}" found "${text}")
  set(names "")
  foreach(item IN LISTS found)
    string(REGEX REPLACE "^{(.*)}$" "\\1" name "${item}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(check_word word where)
  if(NOT word MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "${where}: '${word}' is not a lower-case key word")
  endif()
endfunction()

foreach(loc IN LISTS LOCALES)
  file(READ "${DATA_DIR}/${loc}.json" JSON_${loc})
  string(JSON probe ERROR_VARIABLE err TYPE "${JSON_${loc}}")
  if(err OR NOT probe STREQUAL "OBJECT")
    message(FATAL_ERROR "${loc}.json: not a JSON object: ${err}")
  endif()
endforeach()

# Collects the dotted keys of one locale's tree (section, optional subsection, leaf),
# failing on anything that is neither a text nor a one-level subsection.
function(collect_keys out loc)
  set(json "${JSON_${loc}}")
  set(keys "")
  string(JSON nsections LENGTH "${json}")
  if(nsections GREATER 0)
    math(EXPR last "${nsections} - 1")
    foreach(i RANGE ${last})
      string(JSON section MEMBER "${json}" ${i})
      check_word("${section}" "${loc}.json")
      string(JSON type TYPE "${json}" "${section}")
      if(NOT type STREQUAL "OBJECT")
        message(FATAL_ERROR "${loc}.json: section '${section}' is not an object")
      endif()
      string(JSON nmembers LENGTH "${json}" "${section}")
      if(nmembers EQUAL 0)
        continue()
      endif()
      math(EXPR mlast "${nmembers} - 1")
      foreach(j RANGE ${mlast})
        string(JSON member MEMBER "${json}" "${section}" ${j})
        check_word("${member}" "${loc}.json: ${section}")
        string(JSON type TYPE "${json}" "${section}" "${member}")
        if(type STREQUAL "STRING")
          list(APPEND keys "${section}.${member}")
        elseif(type STREQUAL "OBJECT")
          string(JSON nleaves LENGTH "${json}" "${section}" "${member}")
          if(nleaves EQUAL 0)
            continue()
          endif()
          math(EXPR llast "${nleaves} - 1")
          foreach(k RANGE ${llast})
            string(JSON leaf MEMBER "${json}" "${section}" "${member}" ${k})
            check_word("${leaf}" "${loc}.json: ${section}.${member}")
            string(JSON type TYPE "${json}" "${section}" "${member}" "${leaf}")
            if(NOT type STREQUAL "STRING")
              message(FATAL_ERROR "${loc}.json: ${section}.${member}.${leaf} is not a text")
            endif()
            list(APPEND keys "${section}.${member}.${leaf}")
          endforeach()
        else()
          message(FATAL_ERROR "${loc}.json: ${section}.${member} is neither a text nor a subsection")
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()

function(text_of out loc key)
  string(REPLACE "." ";" path "${key}")
  string(JSON value ERROR_VARIABLE err GET "${JSON_${loc}}" ${path})
  if(err)
    set(${out} "" PARENT_SCOPE)
    set(${out}_FOUND FALSE PARENT_SCOPE)
  else()
    set(${out} "${value}" PARENT_SCOPE)
    set(${out}_FOUND TRUE PARENT_SCOPE)
  endif()
endfunction()

# CMake's JSON reader lists members sorted by name; the catalogue keeps the order of
# en.json, recovered here from the raw text. Brackets and semicolons are masked first
# since CMake lists would split or group on them.
function(document_order out raw)
  string(REPLACE ";" "<semicolon>" raw "${raw}")
  string(REPLACE "[" "<open>" raw "${raw}")
  string(REPLACE "]" "<close>" raw "${raw}")
  string(REGEX MATCHALL "\"([^\"\\\\]|\\\\.)*\"|[{}:]" tokens "${raw}")
  list(LENGTH tokens count)
  set(stack "")
  set(keys "")
  set(i 0)
  while(i LESS count)
    list(GET tokens ${i} token)
    math(EXPR next "${i} + 1")
    if(token STREQUAL "}")
      list(POP_BACK stack)
    elseif(token MATCHES "^\"" AND next LESS count)
      list(GET tokens ${next} colon)
      if(colon STREQUAL ":")
        math(EXPR after "${i} + 2")
        list(GET tokens ${after} value)
        string(REGEX REPLACE "^\"(.*)\"$" "\\1" name "${token}")
        if(value STREQUAL "{")
          list(APPEND stack "${name}")
        else()
          set(path ${stack} "${name}")
          list(JOIN path "." key)
          list(APPEND keys "${key}")
        endif()
        set(next ${after})
        math(EXPR next "${next} + 1")
      endif()
    endif()
    set(i ${next})
  endwhile()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()

collect_keys(SORTED_KEYS en)
document_order(KEYS "${JSON_en}")
list(LENGTH KEYS KEY_COUNT)
list(LENGTH SORTED_KEYS sorted_count)
set(check_keys ${KEYS})
list(SORT check_keys)
list(SORT SORTED_KEYS)
if(NOT KEY_COUNT EQUAL sorted_count OR NOT check_keys STREQUAL SORTED_KEYS)
  message(FATAL_ERROR "en.json: could not recover the key order")
endif()

foreach(loc IN LISTS LOCALES)
  if(loc STREQUAL "en")
    continue()
  endif()
  collect_keys(loc_keys ${loc})
  foreach(key IN LISTS loc_keys)
    if(NOT key IN_LIST KEYS)
      message(FATAL_ERROR "${loc}.json: key '${key}' does not exist in en.json")
    endif()
  endforeach()
  foreach(key IN LISTS KEYS)
    if(NOT key IN_LIST loc_keys)
      message(WARNING "${loc}.json lacks '${key}'; English is used")
    endif()
  endforeach()
endforeach()

# ---- Typed accessors -------------------------------------------------------------

set(INDENT_1 "    ")
set(INDENT_2 "        ")
set(INDENT_3 "            ")

# Emits the members for the keys under one section or subsection prefix.
# Accessor and storage go into the struct body text returned in `out`.
function(struct_body out prefix indent)
  set(body "")
  set(patterns "")
  set(seen_subsections "")
  string(LENGTH "${prefix}." plen)
  foreach(key IN LISTS KEYS)
    string(FIND "${key}" "${prefix}." pos)
    if(NOT pos EQUAL 0)
      continue()
    endif()
    string(SUBSTRING "${key}" ${plen} -1 rest)
    string(FIND "${rest}" "." dot)
    if(NOT dot EQUAL -1)
      # A key of a subsection: emit the whole subsection at its first key.
      string(SUBSTRING "${rest}" 0 ${dot} sub)
      if(sub IN_LIST seen_subsections)
        continue()
      endif()
      list(APPEND seen_subsections "${sub}")
      camel_case(type "${sub}")
      identifier(member "${sub}")
      struct_body(inner "${prefix}.${sub}" "${indent}    ")
      string(APPEND body "\n${indent}struct ${type} {\n${inner}${indent}};\n${indent}${type} ${member};\n")
      continue()
    endif()
    identifier(member "${rest}")
    text_of(english en "${key}")
    template_parameters(params "${english}")
    if(params STREQUAL "")
      string(APPEND body "${indent}QString ${member};\n")
    else()
      set(tparams "")
      set(args "")
      set(texts "")
      set(n 0)
      foreach(param IN LISTS params)
        identifier(pname "${param}")
        list(APPEND tparams "typename A${n}")
        list(APPEND args "const A${n}& ${pname}")
        list(APPEND texts "toText(${pname})")
        math(EXPR n "${n} + 1")
      endforeach()
      list(JOIN tparams ", " tparams)
      list(JOIN args ", " args)
      list(JOIN texts ", " texts)
      string(APPEND body "${indent}template <${tparams}>\n"
                         "${indent}QString ${member}(${args}) const { return tpl_${rest}.format({${texts}}); }\n")
      string(APPEND patterns "${indent}TranslationTemplate tpl_${rest};\n")
    endif()
  endforeach()
  if(NOT patterns STREQUAL "")
    string(APPEND body "\n${indent}// Patterns behind the template accessors above.\n${patterns}")
  endif()
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

set(SECTIONS "")
foreach(key IN LISTS KEYS)
  string(REGEX REPLACE "\\..*$" "" section "${key}")
  if(NOT section IN_LIST SECTIONS)
    list(APPEND SECTIONS "${section}")
  endif()
endforeach()

set(HEADER "// Generated from src/i18n/data/*.json by generate_translations.cmake. Do not edit.
#pragma once

#include \"i18n/translation_template.h\"

#include <QString>

#include <functional>

namespace quarnel {

// The typed tree of the catalogue: one member per section, one per subsection, and
// one per key (a QString, or a function of the template's named parameters).
struct TranslationSections {
")

foreach(section IN LISTS SECTIONS)
  camel_case(type "${section}")
  identifier(member "${section}")
  struct_body(body "${section}" "${INDENT_2}")
  string(APPEND HEADER "${INDENT_1}struct ${type} {\n${body}${INDENT_1}};\n${INDENT_1}${type} ${member};\n\n")
endforeach()

string(APPEND HEADER "${INDENT_1}// Number of keys in the catalogue.
${INDENT_1}static constexpr int keyCount = ${KEY_COUNT};

protected:
${INDENT_1}// Sets every member from textOf(dotted key).
${INDENT_1}void fillTexts(const std::function<QString(const QString&)>& textOf);
};

}  // namespace quarnel
")

# ---- Text tables and the filling of the typed tree ---------------------------------

set(SOURCE "// Generated from src/i18n/data/*.json by generate_translations.cmake. Do not edit.
#include \"i18n/catalogue.h\"
#include \"i18n/translation_sections.h\"

#include <string>

namespace quarnel {
namespace {

struct RawText {
    const char16_t* key;
    const char16_t* text;
};

")

foreach(loc IN LISTS LOCALES)
  string(APPEND SOURCE "const RawText kTexts_${loc}[] = {\n")
  foreach(key IN LISTS KEYS)
    text_of(text ${loc} "${key}")
    if(text_FOUND)
      cxx_literal(literal "${text}")
      string(APPEND SOURCE "    {u\"${key}\", u\"${literal}\"},\n")
    endif()
  endforeach()
  string(APPEND SOURCE "};\n\n")
endforeach()

string(APPEND SOURCE "// The literals live as long as the program: the strings refer to them rather
// than copying every text of two languages to the heap.
QString literal(const char16_t* text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

template <std::size_t N>
QHash<QString, QString> toTable(const RawText (&texts)[N]) {
    QHash<QString, QString> table;
    table.reserve(qsizetype(N));
    for (const RawText& t : texts) table.insert(literal(t.key), literal(t.text));
    return table;
}

}  // namespace

namespace catalogue {

QStringList keys() {
    QStringList result;
    result.reserve(std::size(kTexts_en));
    for (const RawText& t : kTexts_en) result.append(QString::fromUtf16(t.key));
    return result;
}

QHash<QString, QString> table(AppLocale locale) {
    switch (locale) {
")
foreach(loc IN LISTS LOCALES)
  string(APPEND SOURCE "    case AppLocale::${loc}: return toTable(kTexts_${loc});\n")
endforeach()
string(APPEND SOURCE "    }
    return toTable(kTexts_en);
}

}  // namespace catalogue

void TranslationSections::fillTexts(const std::function<QString(const QString&)>& textOf) {
")

foreach(key IN LISTS KEYS)
  string(REPLACE "." ";" path "${key}")
  list(POP_BACK path leaf)
  set(owner "")
  foreach(part IN LISTS path)
    identifier(part_id "${part}")
    string(APPEND owner "${part_id}.")
  endforeach()
  text_of(english en "${key}")
  template_parameters(params "${english}")
  if(params STREQUAL "")
    identifier(member "${leaf}")
    string(APPEND SOURCE "    ${owner}${member} = textOf(QStringLiteral(\"${key}\"));\n")
  else()
    set(names "")
    foreach(param IN LISTS params)
      list(APPEND names "QStringLiteral(\"${param}\")")
    endforeach()
    list(JOIN names ", " names)
    string(APPEND SOURCE "    ${owner}tpl_${leaf} = TranslationTemplate(textOf(QStringLiteral(\"${key}\")), {${names}});\n")
  endif()
endforeach()
string(APPEND SOURCE "}

}  // namespace quarnel
")

# Rewrite only on change, so an edit that leaves the output alone rebuilds nothing.
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

file(MAKE_DIRECTORY "${OUT_DIR}")
write_if_changed("${OUT_DIR}/translation_sections.h" "${HEADER}")
write_if_changed("${OUT_DIR}/catalogue_data.cpp" "${SOURCE}")
