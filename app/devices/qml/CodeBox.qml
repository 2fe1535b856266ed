import QtQuick
import QtQuick.Controls

// One slot of the pairing code's boxes, so that its field can be reached from the row.
Item {
    property TextField field
}
