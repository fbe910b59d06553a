# sorrelin_add_library(<target> SOURCES <files...> LINKS <PUBLIC|PRIVATE items...>)
#
# One folder of src/ as a static library. The folder and the code that uses it include its
# headers from src/ ("inputlist/filelistmodel.h").
function(sorrelin_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} ${ARG_LINKS})
endfunction()
