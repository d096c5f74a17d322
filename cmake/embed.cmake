# veldo_generated_source(FILE...): generated code is not held to -Werror (the warnings
# are the generator's to fix, and a warning there must not stop the build).
function(veldo_generated_source)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -Wno-error)
endfunction()

# veldo_embed_files(OUT_VAR FUNCTION ROOT FILE...): generates a source that holds the
# files brotli-compressed, with the accessor FUNCTION returning a veldo::embed::Bundle.
function(veldo_embed_files out_var function root)
  string(REPLACE "::" "_" stem "${function}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${stem}.cpp")
  set(deps)
  foreach(f IN LISTS ARGN)
    list(APPEND deps "${root}/${f}")
  endforeach()
  add_custom_command(OUTPUT "${out}"
    COMMAND veldo_embed "${out}" "${function}" "${root}" ${ARGN}
    DEPENDS veldo_embed ${deps}
    COMMENT "Embedding ${function}")
  veldo_generated_source("${out}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
