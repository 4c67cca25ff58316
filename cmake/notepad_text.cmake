# Makes a text file that Windows' Notepad shows as it should: CR LF line ends and, unless BOM is
# OFF (an ASCII text), UTF-8 with a byte-order mark.
#   cmake -DSOURCE=LICENSE -DTARGET=LICENSE.txt [-DBOM=OFF] -P cmake/notepad_text.cmake
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(NOT DEFINED BOM OR BOM)
  string(ASCII 239 187 191 byte_order_mark)
  set(text "${byte_order_mark}${text}")
endif()
file(WRITE "${TARGET}" "${text}")
