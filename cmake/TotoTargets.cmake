# Helpers that turn a folder into a target. Sources are collected per folder, so a new
# module is a new subfolder with its files; the CMake lists only name the dependencies.

# toto_library(<target> DIR <dir> [EXCLUDE <subdir>...] DEPS <libs...>)
# A static library of every .cpp below DIR (recursively), minus the excluded subfolders.
function(toto_library target)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    # A module folder that has no code yet still gives a linkable library.
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${stub}" "// ${target} has no sources yet\n")
    set(sources "${stub}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# toto_executable(<target> DIR <dir> DEPS <libs...>): every .cpp of DIR (recursively).
function(toto_executable target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
endfunction()
