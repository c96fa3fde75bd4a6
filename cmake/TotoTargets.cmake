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

# toto_module(<layer> <module> DEPS <libs...>)
# One module folder of an engine layer (storage, access): the static library
# tdb_<layer>_<module> of the folder's .cpp files. The layer's aggregate target
# (tdb_<layer>) links every module, so a module can be built and tested on its own.
function(toto_module layer module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(target tdb_${layer}_${module})
  toto_library(${target} DIR "${CMAKE_CURRENT_SOURCE_DIR}" DEPS ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TDB_${layer}_MODULES ${target})
endfunction()

# toto_layer(<layer> DEPS <libs...>): adds every module subfolder and the aggregate.
function(toto_layer layer)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY "${dir}" AND EXISTS "${dir}/CMakeLists.txt")
      add_subdirectory("${dir}")
    endif()
  endforeach()
  get_property(modules GLOBAL PROPERTY TDB_${layer}_MODULES)
  add_library(tdb_${layer} INTERFACE)
  target_link_libraries(tdb_${layer} INTERFACE ${modules} ${ARG_DEPS})
endfunction()
