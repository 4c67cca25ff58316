# Makes the user's guide a text file that Windows' Notepad shows as it should: UTF-8 with a
# byte-order mark and CR LF line ends. The lines that only show a picture go, since the pictures
# do not travel with the text.
#   cmake -DSOURCE=docs/guide.ja.md -DTARGET=guide.ja.txt -P cmake/guide_text.cmake
file(READ "${SOURCE}" text)
set(picture "!\\[[^]\n]*\\]\\([^)\n]*\\)")
string(REGEX REPLACE "\n *(${picture} *)+\n" "\n\n" text "\n${text}")
# Dropping a picture leaves the blank lines around it: keep one.
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REGEX REPLACE "^\n+" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE "${TARGET}" "${byte_order_mark}${text}")
