# cmake -DIN=file.bin -DOUT=file.h -DNAME=name -P bin2h.cmake: the bytes of IN as a C array.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" len)
math(EXPR size "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " body "${body}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n#pragma once\n"
  "static const unsigned char ${NAME}_bin[] = {\n  ${body}\n};\n"
  "static const unsigned ${NAME}_bin_size = ${size};\n"
  "#define ${NAME}_BIN_PATH \"${IN}\"\n")
file(RENAME "${OUT}.tmp" "${OUT}")
