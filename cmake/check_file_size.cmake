# Fails when FILE is larger than LIMIT bytes; run after the link of the release module, so a
# module that grew past its limit fails the build (the file stays for inspection).
#   cmake -DFILE=<path> -DLIMIT=<bytes> -P check_file_size.cmake
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${name}: ${size} bytes, over the limit of ${LIMIT} bytes")
endif()
message(STATUS "${name}: ${size} bytes (limit ${LIMIT})")
