# Precompiled headers for every library and test program, built once per set of compile flags and
# reused by all the targets of that set: the standard library for targets without Qt, with Qt Core
# for those that link only Qt Core (and its test library), with Qt Widgets for those that show
# windows. GCC takes a precompiled header only when the flags that shape code match (Qt adds -fPIC,
# the sanitizer build its own), hence one small target per set instead of one per folder.
#
# Off unless asked for: GCC loads the whole of a precompiled header (80 to 180 MB here) into every
# compilation, and on the virtual machines we build on that costs more than the parsing it saves
# (the README has the figures). velmora_precompile_headers() runs once, after every folder has been
# added; a target can keep out with the target property VELMORA_NO_PCH.
option(VELMORA_PCH "Precompiled headers of the standard library and Qt" OFF)

set(velmora_pch_std
  <algorithm> <atomic> <chrono> <filesystem> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <utility> <vector>)
set(velmora_pch_core ${velmora_pch_std}
  <QByteArray> <QDir> <QElapsedTimer> <QObject> <QPointer> <QString> <QStringList> <QTimer>)
set(velmora_pch_widgets ${velmora_pch_core}
  <QApplication> <QCheckBox> <QComboBox> <QGroupBox> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit>
  <QListWidget> <QPlainTextEdit> <QPushButton> <QTextEdit> <QTreeWidget> <QVBoxLayout> <QWidget>)

# Which of the three sets a target compiles with: what its link closure holds of Qt.
function(velmora_pch_kind target out)
  set(kind std)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::(Widgets|PrintSupport|Charts|OpenGLWidgets)$")
      set(kind widgets)
      break()
    elseif(item MATCHES "^Qt6::")
      set(kind core)
    endif()
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${item} LINK_LIBRARIES)
      if(libs)
        list(APPEND queue ${libs})
      endif()
    endif()
    get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
    if(libs)
      list(APPEND queue ${libs})
    endif()
  endwhile()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

function(velmora_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    velmora_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(velmora_precompile_headers)
  if(NOT VELMORA_PCH)
    return()
  endif()
  velmora_pch_targets(${CMAKE_SOURCE_DIR} targets)
  set(source ${CMAKE_BINARY_DIR}/velmora_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers' own target compiles nothing else.\n")
  set(made "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    get_target_property(optout ${t} VELMORA_NO_PCH)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR pic OR optout OR own OR reused
       OR NOT sources)
      continue()
    endif()
    velmora_pch_kind(${t} kind)
    set(donor velmora_pch_${kind})
    if(NOT kind IN_LIST made)
      list(APPEND made ${kind})
      add_library(${donor} OBJECT ${source})
      set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
      if(kind STREQUAL "widgets")
        target_link_libraries(${donor} PRIVATE Qt6::Widgets)
      elseif(kind STREQUAL "core")
        target_link_libraries(${donor} PRIVATE Qt6::Core)
      endif()
      target_precompile_headers(${donor} PRIVATE ${velmora_pch_${kind}})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${donor})
  endforeach()
endfunction()
