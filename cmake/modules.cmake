# veldo_module_library(NAME DIR... DEPENDS LIB...): a static library of the folders' .cpp
# files (their web/ screens and *_test.cpp left out), linking only the layers below it.
# The tests found go to the unit-test binary (the global VELDO_TEST_SOURCES).
function(veldo_module_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  set(sources)
  foreach(dir IN LISTS arg_UNPARSED_ARGUMENTS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        set_property(GLOBAL APPEND PROPERTY VELDO_TEST_SOURCES "${f}")
      else()
        list(APPEND sources "${f}")
      endif()
    endforeach()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
endfunction()
