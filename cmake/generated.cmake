# Files generated at build time into ${KIV_GEN_DIR}.
#
# The string table has one source, resources/strings.txt. scripts/gen_strings.py turns it into
#   StringTable.inc  the built-in texts for the portable code and the host build
#   strings.rc       the module's STRINGTABLE (included by the module's resource script)
set(KIV_STRINGS_SOURCE ${CMAKE_SOURCE_DIR}/resources/strings.txt)
set(KIV_STRINGS_OUTPUTS ${KIV_GEN_DIR}/StringTable.inc ${KIV_GEN_DIR}/strings.rc)

add_custom_command(
  OUTPUT ${KIV_STRINGS_OUTPUTS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/gen_strings.py
          ${KIV_STRINGS_SOURCE} ${KIV_GEN_DIR}
  DEPENDS ${KIV_STRINGS_SOURCE} ${CMAKE_SOURCE_DIR}/scripts/gen_strings.py
  COMMENT "Generating the string table"
  VERBATIM)
add_custom_target(kiv_generated DEPENDS ${KIV_STRINGS_OUTPUTS})

# The libraries and the module are declared after this file is included; attach the
# dependencies once the whole directory has been read.
function(kiv_attach_generated)
  if(TARGET kiv_ui)
    add_dependencies(kiv_ui kiv_generated)
  endif()
  if(TARGET kivsfx)
    add_dependencies(kivsfx kiv_generated)
    # windres does not report included files; rebuild the resource objects when the table changes.
    get_target_property(module_sources kivsfx SOURCES)
    foreach(src ${module_sources})
      if(src MATCHES "\\.rc$")
        set_property(SOURCE ${src} APPEND PROPERTY OBJECT_DEPENDS ${KIV_GEN_DIR}/strings.rc)
      endif()
    endforeach()
  endif()
endfunction()
cmake_language(DEFER CALL kiv_attach_generated)
