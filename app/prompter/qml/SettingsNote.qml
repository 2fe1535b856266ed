import QtQuick

// A quieter line under a setting.
Text { color: "#8a8880"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 14; wrapMode: Text.WordWrap }
