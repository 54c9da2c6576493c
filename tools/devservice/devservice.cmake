# The development service as a CTest fixture ("devservice"): 127.0.0.1:18000 (address
# service, web API, probe page, group images) and 127.0.0.1:18001 (backup address service,
# notice). Tests that talk to it name FIXTURES devservice.
set(VEXA_DEVSERVICE_DIR ${CMAKE_BINARY_DIR}/devservice)
vexa_add_service_fixture(NAME devservice
  START ${CMAKE_CURRENT_LIST_DIR}/start ${VEXA_DEVSERVICE_DIR}
  STOP ${CMAKE_CURRENT_LIST_DIR}/stop ${VEXA_DEVSERVICE_DIR})

# The service's own tests (Linux side, on free ports of their own).
if(VEXA_RUN_TESTS)
  add_test(NAME devservice.selftest
    COMMAND /usr/bin/python3 -B -m unittest test_devservice
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(devservice.selftest PROPERTIES TIMEOUT 120)
endif()
