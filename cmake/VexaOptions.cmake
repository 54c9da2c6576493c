# Compile options shared by every target of ours.

# The product: Unicode Win32 at the Windows XP level, narrow texts in GBK.
add_library(vexa_product_options INTERFACE)
target_compile_definitions(vexa_product_options INTERFACE
  UNICODE _UNICODE _WIN32_WINNT=0x0501 WINVER=0x0501 WIN32_LEAN_AND_MEAN NOMINMAX
  CURL_STATICLIB)
target_compile_options(vexa_product_options INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=GBK>)
target_include_directories(vexa_product_options INTERFACE ${PROJECT_SOURCE_DIR})

# Everything links statically: the programs need no DLL beside Windows' own.
add_link_options(-static -static-libgcc -static-libstdc++)

# One precompiled Windows header, reused by every target (tests included: they share
# the product's options so that its headers read the same in both).
add_library(vexa_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/empty.cpp)
target_link_libraries(vexa_pch PUBLIC vexa_product_options)
target_precompile_headers(vexa_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/windows_pch.h)

# A library of the product:  vexa_library(name sources...)
function(vexa_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC vexa_product_options)
  target_precompile_headers(${name} REUSE_FROM vexa_pch)
endfunction()
