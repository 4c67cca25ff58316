# Makes the user's guide for Windows one HTML page, which a double-click opens in the browser:
# the Markdown of docs/guide.ja.md as HTML (cmark-gfm), without its Linux section, its pictures
# inside the page and its style sheet too, so that it needs no other file.
#   cmake -DSOURCE=docs/guide.ja.md -DSTYLE=packaging/guide.css -DTARGET=guide.html
#         -DCMARK=/usr/bin/cmark-gfm -P cmake/guide_html.cmake
file(READ "${SOURCE}" text)

# The Linux section goes, up to the next section or the end.
string(FIND "${text}" "\n## Linux" linux)
if(linux GREATER -1)
  string(SUBSTRING "${text}" 0 ${linux} kept)
  math(EXPR after "${linux} + 1")
  string(SUBSTRING "${text}" ${after} -1 rest)
  string(FIND "${rest}" "\n## " next)
  if(next GREATER -1)
    string(SUBSTRING "${rest}" ${next} -1 following)
    string(APPEND kept "${following}")
  endif()
  set(text "${kept}\n")
endif()

file(WRITE "${TARGET}.md" "${text}")
execute_process(COMMAND "${CMARK}" --to html -e table "${TARGET}.md"
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
file(REMOVE "${TARGET}.md")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm could not convert ${SOURCE}")
endif()

# Each picture (a PNG beside the guide) goes into the page as data.
get_filename_component(folder "${SOURCE}" DIRECTORY)
string(REGEX MATCHALL "<img src=\"[^\"]*\"" pictures "${body}")
if(pictures)
  list(REMOVE_DUPLICATES pictures)
endif()
foreach(picture IN LISTS pictures)
  string(REGEX REPLACE "^<img src=\"(.*)\"$" "\\1" name "${picture}")
  if(NOT name MATCHES "^[^:]*\\.png$" OR NOT EXISTS "${folder}/${name}")
    message(FATAL_ERROR "the guide's picture ${name} is no PNG file beside it")
  endif()
  execute_process(COMMAND base64 -w 0 "${folder}/${name}"
                  OUTPUT_VARIABLE data RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "base64 could not read ${folder}/${name}")
  endif()
  string(REPLACE "${picture}" "<img src=\"data:image/png;base64,${data}\"" body "${body}")
endforeach()

string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${body}")
set(title "${CMAKE_MATCH_1}")
file(READ "${STYLE}" style)
file(WRITE "${TARGET}" "<!DOCTYPE html>
<html lang=\"ja\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
${style}</style>
</head>
<body>
${body}</body>
</html>
")
