# trel_library([EXCLUDE file...] [SUBDIRS dir...] [LINKS lib...]): the static
# library trel_<folder> of every .cpp in the calling folder and in the
# subfolders named by SUBDIRS (a room of the house with rooms inside it). It
# links the libraries of the floors below (LINKS, PUBLIC).
function(trel_library)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;SUBDIRS;LINKS" ${ARGN})
  file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "trel_${dir}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB sub_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp")
    list(APPEND sources ${sub_sources})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${ex}")
  endforeach()
  add_library(${name} STATIC ${sources})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
endfunction()
