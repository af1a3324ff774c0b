# The VIC-II's assembled test programs (included from tests/CMakeLists.txt).
set(vicii_asm badline sprites rasterirq midline drawing)
foreach(prog IN LISTS vicii_asm)
  trel_assemble(vicii_asm_${prog} SOURCES asm/${prog}.s CONFIG asm/vic.cfg
                DEPENDS asm/common.inc asm/sync.inc)
  target_link_libraries(test_vicii PRIVATE vicii_asm_${prog})
endforeach()
# The shipped palette files are read from the source tree.
target_compile_definitions(test_vicii PRIVATE TREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
