# Runs the preset tests with no usable temporary folder and a stand-in home that holds a preset:
# the test program must stop with a message, run nothing and leave that home as it was. Only the
# folder given as WORK_DIR, which this script makes, is written or removed.
file(REMOVE_RECURSE "${WORK_DIR}")
set(home "${WORK_DIR}/home")
set(preset "${home}/.config/Ostrandia/Brimvale/Presets/Keep.vlpreset")
file(WRITE "${preset}" "<VelloranPreset presetName=\"Keep\"/>")

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "TMPDIR=${WORK_DIR}/missing"
        "${TEST_PROGRAM}" "--gtest_filter=UserPresetTest.*"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)

set(failures "")
if(result EQUAL 0)
    string(APPEND failures "the test program succeeded without a temporary home\n")
endif()
if(NOT errors MATCHES "cannot make a temporary home folder")
    string(APPEND failures "no message about the temporary home: ${errors}\n")
endif()
if(output MATCHES "RUN")
    string(APPEND failures "tests ran: ${output}\n")
endif()
if(NOT EXISTS "${preset}")
    string(APPEND failures "the preset in the home folder was deleted\n")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
