# Both tools must say so when they cannot do their job, rather than exit 0.
# Called as: cmake -DTOOL=... -DCHECK=... -DASSET=... -DWORK=... -P expect_failures.cmake
foreach(var TOOL CHECK ASSET WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "expect_failures.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Cut-off stream: the asset's first 8 KiB still open as Ogg Vorbis but are far too short.
execute_process(COMMAND head -c 8192 "${ASSET}" OUTPUT_FILE "${WORK}/cut.ogg" RESULT_VARIABLE rc)
file(SIZE "${WORK}/cut.ogg" cut_size)
if(NOT rc EQUAL 0 OR NOT cut_size EQUAL 8192)
  message(FATAL_ERROR "could not make the cut-off fixture (${cut_size} bytes)")
endif()

# name | expected exit code | text expected in the output | program | arguments...
set(cases
  "no output named|2|usage: make_roll_sound|${TOOL}"
  "two outputs named|2|usage: make_roll_sound|${TOOL}|${WORK}/a.ogg|${WORK}/b.ogg"
  "output in a missing folder|1|cannot create|${TOOL}|${WORK}/missing/roll_sound.ogg"
  "output is a folder|1|cannot create|${TOOL}|${WORK}"
  "check on a cut-off stream|1|FAIL: length|${CHECK}|${WORK}/cut.ogg"
  "check on a file that is not Ogg|1|not an Ogg Vorbis stream|${CHECK}|${CMAKE_CURRENT_LIST_FILE}"
)
set(failed "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name code text)
  execute_process(COMMAND ${fields} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "${text}" at)
  if(NOT rc STREQUAL code OR at EQUAL -1)
    list(APPEND failed "${name}")
    message(STATUS "${name}: exit ${rc} (wanted ${code}), output:\n${out}${err}")
  endif()
endforeach()
if(EXISTS "${WORK}/missing" OR EXISTS "${WORK}/a.ogg")
  list(APPEND failed "a failed run left a file behind")
endif()
if(failed)
  message(FATAL_ERROR "failures not reported: ${failed}")
endif()
