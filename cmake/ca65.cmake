# Build-time 6502 assembly with ca65/ld65 (Debian package cc65).
#
# trel_assemble(NAME SOURCES file.s... CONFIG file.cfg [INCLUDES dir...] [DEPENDS file...])
#   Assembles every source with ca65 (include path: each source's folder and
#   INCLUDES), links them with ld65 and the CONFIG linker script into
#   ${CMAKE_BINARY_DIR}/asm/NAME.bin, and generates ${CMAKE_BINARY_DIR}/asm/NAME.h with
#     static const unsigned char NAME_bin[] = {...};
#     static const unsigned NAME_bin_size = ...;
#     #define NAME_BIN_PATH "/abs/path/NAME.bin"
#   It makes an INTERFACE library target NAME: link a test to it to get the
#   header on the include path (#include "NAME.h") and the build ordering.
#   Relative paths are taken from the folder of the calling list file.
find_program(TREL_CA65 ca65)
find_program(TREL_LD65 ld65)

set(TREL_BIN2H_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/bin2h.cmake")

function(trel_assemble name)
  cmake_parse_arguments(ARG "" "CONFIG" "SOURCES;INCLUDES;DEPENDS" ${ARGN})
  if(NOT TREL_CA65 OR NOT TREL_LD65)
    message(FATAL_ERROR "trel_assemble(${name}): ca65/ld65 not found (install the cc65 package)")
  endif()
  if(NOT ARG_SOURCES OR NOT ARG_CONFIG)
    message(FATAL_ERROR "trel_assemble(${name}): SOURCES and CONFIG are required")
  endif()
  set(base "${CMAKE_CURRENT_LIST_DIR}")
  set(out "${CMAKE_BINARY_DIR}/asm")
  file(MAKE_DIRECTORY "${out}/${name}.obj")
  get_filename_component(cfg "${ARG_CONFIG}" ABSOLUTE BASE_DIR "${base}")
  set(incflags "")
  foreach(inc IN LISTS ARG_INCLUDES)
    get_filename_component(inc "${inc}" ABSOLUTE BASE_DIR "${base}")
    list(APPEND incflags -I "${inc}")
  endforeach()
  set(deps "")
  foreach(dep IN LISTS ARG_DEPENDS)
    get_filename_component(dep "${dep}" ABSOLUTE BASE_DIR "${base}")
    list(APPEND deps "${dep}")
  endforeach()
  set(objs "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${base}")
    get_filename_component(dir "${src}" DIRECTORY)
    get_filename_component(stem "${src}" NAME_WE)
    set(obj "${out}/${name}.obj/${stem}.o")
    add_custom_command(OUTPUT "${obj}"
      COMMAND "${TREL_CA65}" -I "${dir}" ${incflags} -o "${obj}" "${src}"
      DEPENDS "${src}" ${deps}
      COMMENT "ca65 ${stem}.s (${name})" VERBATIM)
    list(APPEND objs "${obj}")
  endforeach()
  set(bin "${out}/${name}.bin")
  set(hdr "${out}/${name}.h")
  add_custom_command(OUTPUT "${bin}"
    COMMAND "${TREL_LD65}" -C "${cfg}" -o "${bin}" -m "${out}/${name}.map" ${objs}
    DEPENDS ${objs} "${cfg}"
    COMMENT "ld65 ${name}.bin" VERBATIM)
  add_custom_command(OUTPUT "${hdr}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${bin} -DOUT=${hdr} -DNAME=${name} -P "${TREL_BIN2H_SCRIPT}"
    DEPENDS "${bin}" "${TREL_BIN2H_SCRIPT}"
    COMMENT "header ${name}.h" VERBATIM)
  add_custom_target(${name}_gen DEPENDS "${hdr}")
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE "${out}")
  add_dependencies(${name} ${name}_gen)
endfunction()
