# Build speed. Every tool here is used when it is present and none is required: a machine with only
# the compiler and CMake builds the same programs, just more slowly.
#
#   ccache         compiles through the compiler cache (KELVORA_CCACHE, on by default)
#   mold / lld     links with the fastest linker the compiler accepts (KELVORA_FAST_LINKER)
#   test code      the tests' own sources are compiled for debugging (-Og) rather than for speed;
#                  the libraries they test keep the build type's optimisation
#   precompiled    the Qt, GoogleTest and standard headers each library and test uses most are
#   headers        parsed once per target (KELVORA_PRECOMPILED_HEADERS)
include_guard(GLOBAL)
include(CheckLinkerFlag)

option(KELVORA_CCACHE "Compile through ccache when it is installed" ON)
option(KELVORA_FAST_LINKER "Link with mold or lld when the compiler accepts one" ON)
option(KELVORA_PRECOMPILED_HEADERS "Precompile the common headers of each library and test" ON)

if(KELVORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(KELVORA_CCACHE_PROGRAM ccache)
  if(KELVORA_CCACHE_PROGRAM)
    # Precompiled headers are cached only with these two relaxed: the header's time stamp and
    # __DATE__/__TIME__ do not change what our sources compile to.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KELVORA_CCACHE_PROGRAM})
    message(STATUS "Compiling through ${KELVORA_CCACHE_PROGRAM}")
  endif()
endif()

if(KELVORA_FAST_LINKER AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=")
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" KELVORA_LINKER_${linker})
    if(KELVORA_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

# The optimisation of a test's own sources. The tests spend their time in the libraries (built with
# the build type's flags); the test bodies, GoogleTest's macros and the fixtures are where -O2 costs
# most of a test file's compile time.
function(kelvora_test_code target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  endif()
endfunction()

# Headers each kind of target includes in most of its files. A target that names a kind gets them
# precompiled once; sources still include what they use, so nothing depends on the list.
set(KELVORA_PCH_std <algorithm> <array> <functional> <map> <memory> <optional> <set> <string> <utility>
  <vector>)
set(KELVORA_PCH_core ${KELVORA_PCH_std} <QByteArray> <QDate> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QString> <QStringList> <QVariant>)
set(KELVORA_PCH_widgets ${KELVORA_PCH_core} <QApplication> <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout>
  <QHeaderView> <QLabel> <QLineEdit> <QPushButton> <QTableWidget> <QVBoxLayout> <QWidget>)
set(KELVORA_PCH_gtest ${KELVORA_PCH_std} <gtest/gtest.h>)
set(KELVORA_PCH_gtest_store ${KELVORA_PCH_core} <gtest/gtest.h> <QTemporaryDir>)
set(KELVORA_PCH_gtest_core ${KELVORA_PCH_core} <gtest/gtest.h> <QTemporaryDir>)
set(KELVORA_PCH_gtest_widgets ${KELVORA_PCH_widgets} <gtest/gtest.h> <QTemporaryDir>)
set(KELVORA_PCH_qtest ${KELVORA_PCH_core} <QTemporaryDir>)
set(KELVORA_PCH_qtest_widgets ${KELVORA_PCH_widgets} <QTemporaryDir>)

function(kelvora_precompile target kind)
  if(KELVORA_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${KELVORA_PCH_${kind}})
  endif()
endfunction()
