# The local backend's rules for match results, through its request handling on an in-memory database and on the
# real server.
hushling_test(results_backend_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackendResultRulesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BackendResultServerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BackendResultSupport.cpp ${PROJECT_SOURCE_DIR}/tests/backend/ApiTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/tests/backend/BackendTestSupport.cpp
  DEPS services_backend platform_http)
target_compile_definitions(results_backend_tests PRIVATE
                           HUSHLING_RESULTS_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
