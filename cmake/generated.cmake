# Files generated at build time into ${KIV_GEN_DIR}.
#
# The string table has one source, resources/strings.txt. scripts/gen_strings.py turns it into
#   TextIds.inc      the enumerators of the text ids (ui/TextIds.h), used everywhere
#   StringTable.inc  the built-in texts for the portable code and the host build
#   strings.rc       the module's STRINGTABLE (included by the module's resource script)
set(KIV_STRINGS_SOURCE ${CMAKE_SOURCE_DIR}/resources/strings.txt)
set(KIV_STRINGS_OUTPUTS ${KIV_GEN_DIR}/TextIds.inc ${KIV_GEN_DIR}/StringTable.inc
                        ${KIV_GEN_DIR}/strings.rc)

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
function(kiv_attach_generated_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      add_dependencies(${target} kiv_generated)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    kiv_attach_generated_in(${subdir})
  endforeach()
endfunction()

function(kiv_attach_generated)
  # The text ids are included across the folders: every library and program (tests,
  # benchmarks and fuzzers too) waits for them.
  kiv_attach_generated_in(${CMAKE_SOURCE_DIR})
  if(TARGET kivsfx)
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
