# Turns page scripts into C++ string constants: for every file "some_name.js" in SCRIPTS
# (separated by ","), the constant kSomeNameJs holds its text as a raw string literal.
# Usage: cmake -DOUTPUT=<file> -DSCRIPT_DIR=<dir> -DSOURCE_LABEL=<dir named in the header>
#              -DSCRIPTS=a.js,b.js -P embed_scripts.cmake
# bm_embed_scripts (Defaults.cmake) runs it at build time.

string(REPLACE "," ";" scripts "${SCRIPTS}")
set(text "// Generated from ${SOURCE_LABEL}; do not edit.\n")
foreach(script IN LISTS scripts)
  file(READ "${SCRIPT_DIR}/${script}" content)
  string(FIND "${content}" ")JS\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} holds the raw-string delimiter )JS\"")
  endif()
  string(REGEX REPLACE "\\.js$" "" stem "${script}")
  string(REPLACE "_" ";" words "${stem}")
  set(name "k")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 head)
    string(SUBSTRING "${word}" 1 -1 tail)
    string(TOUPPER "${head}" head)
    string(APPEND name "${head}${tail}")
  endforeach()
  string(APPEND text "inline constexpr std::string_view ${name}Js = R\"JS(${content})JS\";\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
