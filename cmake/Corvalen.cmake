# Build helpers shared by every folder.

# corvalen_sources(<out-var> [EXCLUDE <file>...])
# The folder's *.cpp files less those named, so that a new unit needs no CMake
# edit.
function(corvalen_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB picked CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(name IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM picked "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
  endforeach()
  set(${out} ${picked} PARENT_SCOPE)
endfunction()

# corvalen_library(<name> SOURCES <sources...> LINK <libs...>)
function(corvalen_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

macro(corvalen_enable_fuzzing)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVALEN_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endmacro()
