import QtQuick

// The name of a setting.
Text { color: "#f2f0ea"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 16; wrapMode: Text.WordWrap }
