# Runs make_roll_sound into the build folder and fails unless the result is byte for byte the
# committed asset. Called as: cmake -DTOOL=... -DOUTPUT=... -DASSET=... -P compare_with_asset.cmake
foreach(var TOOL OUTPUT ASSET)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "compare_with_asset.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${TOOL}" "${OUTPUT}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_roll_sound failed (${rc}): ${err}")
endif()
string(STRIP "${out}" out)
message(STATUS "${out}")
if(NOT EXISTS "${ASSET}")
  message(FATAL_ERROR "${ASSET} is missing")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${ASSET}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(SIZE "${OUTPUT}" made)
  file(SIZE "${ASSET}" committed)
  message(FATAL_ERROR "make_roll_sound now writes ${made} bytes that differ from the committed "
          "${committed}-byte ${ASSET}. If the new sound is intended, remake the asset with "
          "make_roll_sound media/assets/roll_sound.ogg and commit it.")
endif()
