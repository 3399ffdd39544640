# Makes the Wine prefix named by WINEPREFIX and leaves one wineserver, with
# the prefix's services, running for it until `wineserver -k`.
#
# Without a persistent server each Wine program starts one that quits
# three seconds after its last client; a program starting in that instant
# connects to a server on its way out and dies with "recvmsg: Connection
# reset by peer". One server for the whole run closes that window.
#
# The server and the services (started by wineboot) then outlive the
# program that started them, so they must hold none of its pipes open:
# ctest waits for a test's output pipe to close. Everything here runs with
# its standard streams on a log file or /dev/null.
#
# Usable as a script (cmake -DWINE=wine -P wine_boot.cmake) or included,
# which defines zelk_wine_boot().

function(zelk_wine_boot wine)
  set(prefix $ENV{WINEPREFIX})
  file(MAKE_DIRECTORY ${prefix})
  set(log ${prefix}/../wine-boot.log)
  execute_process(COMMAND wineserver -p RESULT_VARIABLE status
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineserver -p failed: ${status}")
  endif()
  execute_process(COMMAND ${wine} wineboot --init RESULT_VARIABLE status
    INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT status EQUAL 0)
    file(READ ${log} text)
    message(FATAL_ERROR "wineboot --init failed (${status}):\n${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zelk_wine_boot(${WINE})
endif()
