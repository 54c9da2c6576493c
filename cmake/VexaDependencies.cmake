# The cross-built libraries from scripts/bootstrap, as imported targets.
set(_deps_file ${VEXA_DEPS_DIR}/deps-${VEXA_ARCH}.cmake)
if(NOT EXISTS ${_deps_file})
  message(FATAL_ERROR "${_deps_file} is missing: run scripts/bootstrap")
endif()
include(${_deps_file})

function(_vexa_import name lib dir)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${dir}/lib/${lib}
    INTERFACE_INCLUDE_DIRECTORIES ${dir}/include)
endfunction()

# Built for Windows XP: random bytes come from CryptGenRandom (advapi32).
_vexa_import(deps::curl libcurl.a ${VEXA_CURL_DIR})
set_target_properties(deps::curl PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "ws2_32;advapi32")
_vexa_import(deps::sqlite3mc libsqlite3mc.a ${VEXA_SQLITE3MC_DIR})
_vexa_import(deps::mbedcrypto libmbedcrypto.a ${VEXA_MBEDTLS_DIR})
set_target_properties(deps::mbedcrypto PROPERTIES INTERFACE_LINK_LIBRARIES advapi32)
_vexa_import(deps::gtest libgtest.a ${VEXA_GOOGLETEST_DIR})
_vexa_import(deps::gmock libgmock.a ${VEXA_GOOGLETEST_DIR})
set_target_properties(deps::gmock PROPERTIES INTERFACE_LINK_LIBRARIES deps::gtest)
_vexa_import(deps::gtest_main libgtest_main.a ${VEXA_GOOGLETEST_DIR})
set_target_properties(deps::gtest_main PROPERTIES INTERFACE_LINK_LIBRARIES deps::gmock)
add_library(deps::json INTERFACE IMPORTED GLOBAL)
set_target_properties(deps::json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${VEXA_JSON_DIR}/include)

# The thread runtime built for Windows XP: the compiler links -lpthread by itself, and a
# folder given with -L is searched before its own.
link_directories(BEFORE ${VEXA_WINPTHREADS_DIR}/lib)
