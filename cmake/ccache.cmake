# Compiles through ccache when it is installed, so a clean clone reuses the objects an earlier build
# made, wherever that clone lies. The cache is ccache's own (~/.cache/ccache unless CCACHE_DIR says
# otherwise; scripts/install-deps gives it a size limit when the user has set none).
#
# - The base directory is the checkout: ccache hashes paths inside it relative to the build folder,
#   so two clones share every object as long as their build folders lie at the same place inside
#   them (build/, build-address-undefined/).
# - Objects carry debug information, whose compilation folder ccache would otherwise hash; it is
#   written as "." instead.
# - The precompiled headers need the pch_defines and time_macros sloppiness; the mtime and ctime
#   ones keep a header made a moment before its first user cacheable.
# A launcher the user chose stays, apart from a bare ccache, which gains these settings.
option(VELMORA_CCACHE "Compile through ccache when it is installed" ON)
find_program(VELMORA_CCACHE_PROGRAM ccache)
mark_as_advanced(VELMORA_CCACHE_PROGRAM)
if(VELMORA_CCACHE AND VELMORA_CCACHE_PROGRAM)
  set(velmora_ccache_launcher ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${VELMORA_CCACHE_PROGRAM})
  set(velmora_ccache_used OFF)
  foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER OR CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${velmora_ccache_launcher})
      set(velmora_ccache_used ON)
    endif()
  endforeach()
  if(velmora_ccache_used)
    add_compile_options(-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)
  endif()
endif()
