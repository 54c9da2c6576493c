# Tests: GoogleTest programs run under Wine through scripts/wine-run, in both trees: the
# win32 ones through Wine's WoW64 layer (Debian's wine32), as the build that ships. On a
# machine whose kernel runs no 32-bit code (scripts/runs-win32) the win32 tree builds its
# tests and registers none: listing them would already need to run them.
include(GoogleTest)

set(VEXA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
option(VEXA_RUN_TESTS "Register the tests with CTest (runs them under Wine)" ON)
if(VEXA_RUN_TESTS AND VEXA_ARCH STREQUAL "win32")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/runs-win32 RESULT_VARIABLE runs_win32)
  if(NOT runs_win32 EQUAL 0)
    message(WARNING "This machine runs no 32-bit code (or wine32 is missing): the win32 tests are built, not run")
    set(VEXA_RUN_TESTS OFF)
  endif()
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/scripts/wine-run --prefix ${VEXA_WINEPREFIX})

# Every test that states per-user state of the prefix (the VexaForWindows key, the
# working folder in %TEMP%, Internet Settings) holds this lock.
set(VEXA_USER_STATE_LOCK vexa_user_state)
# What the tests of both prefixes share: the development service's state (its switches,
# accounts and log) and the loopback ports the client program binds wherever it runs (the
# agent link's, the agent's local port). Every test that uses the service, or binds those
# ports, holds this lock; the end-to-end tests, whose program runs in a prefix of its own,
# hold it and not the per-user one.
set(VEXA_SERVICE_LOCK vexa_service)

if(VEXA_RUN_TESTS)
  # The window tests show on Xvfb, without a window manager (scripts/lib/wine-env.sh).
  file(TOUCH ${VEXA_WINEPREFIX}.headless)
  add_test(NAME wine.server.start
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-server start --prefix ${VEXA_WINEPREFIX})
  set_tests_properties(wine.server.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
  add_test(NAME wine.server.stop
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-server stop --prefix ${VEXA_WINEPREFIX})
  set_tests_properties(wine.server.stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# A program of the Linux side (a test server) as a CTest fixture:
#   vexa_add_service_fixture(NAME name START cmd... STOP cmd...)
function(vexa_add_service_fixture)
  cmake_parse_arguments(F "" "NAME" "START;STOP" ${ARGN})
  if(NOT VEXA_RUN_TESTS)
    return()
  endif()
  add_test(NAME ${F_NAME}.start COMMAND ${F_START})
  set_tests_properties(${F_NAME}.start PROPERTIES FIXTURES_SETUP ${F_NAME} TIMEOUT 60)
  add_test(NAME ${F_NAME}.stop COMMAND ${F_STOP})
  set_tests_properties(${F_NAME}.stop PROPERTIES FIXTURES_CLEANUP ${F_NAME})
endfunction()

#   vexa_add_gtest(NAME name SOURCES ... [LIBS ...] [FIXTURES ...] [USER_STATE] [CLIENT_PORTS] [X87]
#                  [TIMEOUT s] [ENVIRONMENT VAR=value...])
# USER_STATE: the tests change per-user state of the prefix and take its lock.
# CLIENT_PORTS: the tests bind the ports the client program binds, and take the service
#   lock (tests with the devservice fixture take it anyway).
# X87: float arithmetic on the x87 unit (-mfpmath=387), as the shipping 32-bit build does
#   it, on the 64-bit build; the sources (tests and the product sources they test) are
#   compiled again for it, and its tests are named "x87.*". Only win64: it is the x87
#   check of machines that run no 32-bit code, where the win32 suite does not run.
# ENVIRONMENT: variables the test programs run with (the window tests' DISPLAY).
function(vexa_add_gtest)
  cmake_parse_arguments(T "USER_STATE;CLIENT_PORTS;X87" "NAME;TIMEOUT" "SOURCES;LIBS;FIXTURES;ENVIRONMENT" ${ARGN})
  if(T_X87 AND NOT VEXA_ARCH STREQUAL "win64")
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vexa_product_options ${T_LIBS} deps::gtest_main)
  set(prefix "")
  if(T_X87)
    # The shared precompiled header was made for SSE arithmetic.
    target_compile_options(${T_NAME} PRIVATE -mfpmath=387)
    set(prefix "x87.")
  else()
    target_precompile_headers(${T_NAME} REUSE_FROM vexa_pch)
  endif()
  if(NOT VEXA_RUN_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  set(locks "")
  if(T_USER_STATE)
    list(APPEND locks ${VEXA_USER_STATE_LOCK})
  endif()
  if(T_CLIENT_PORTS OR "devservice" IN_LIST T_FIXTURES)
    list(APPEND locks ${VEXA_SERVICE_LOCK})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${prefix}" TEST_LIST ${T_NAME}_TESTS
    PROPERTIES ${props})
  # A list does not survive the discovery script's arguments: the fixtures and the locks are
  # set by an include file of our own that CTest reads after the discovered tests.
  set(fixtures_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_fixtures.cmake)
  set(environment "")
  if(T_ENVIRONMENT)
    set(environment " ENVIRONMENT \"${T_ENVIRONMENT}\"")
  endif()
  set(lock "")
  if(locks)
    set(lock " RESOURCE_LOCK \"${locks}\"")
  endif()
  file(WRITE ${fixtures_file}
    "foreach(t IN LISTS ${T_NAME}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES FIXTURES_REQUIRED \"wine;${T_FIXTURES}\"${environment}${lock})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${fixtures_file})
endfunction()
