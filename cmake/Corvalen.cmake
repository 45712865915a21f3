# Build helpers shared by every folder.
#
# Sources are found by globbing so that adding a unit needs no CMake edit.
# Within settings/ and app/ a file whose name starts with a lower-case letter
# is a window unit (QtWidgets); one starting with an upper-case letter is
# widget-free and goes into the folder's core library.

# corvalen_sources(<out-var> <regex on the file name> [EXCLUDE <regex>])
function(corvalen_sources out include_regex)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(picked)
  foreach(f IN LISTS all)
    get_filename_component(name "${f}" NAME)
    if(name MATCHES "${include_regex}")
      if(ARG_EXCLUDE AND name MATCHES "${ARG_EXCLUDE}")
        continue()
      endif()
      list(APPEND picked "${f}")
    endif()
  endforeach()
  set(${out} ${picked} PARENT_SCOPE)
endfunction()

# corvalen_library(<name> <sources...> LINK <libs...>)
# A folder without sources yet still yields a target others can link to.
function(corvalen_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

macro(corvalen_enable_fuzzing)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVALEN_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endmacro()
