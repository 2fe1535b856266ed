import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// The desk's side bar: the sections, the folders, a new folder, the account's boxes and the
// devices chip.
Rectangle {
    id: sideBar

    required property DeskLibraryModel library
    property WindowContext ctx
    property Theme theme
    readonly property bool emptyLibrary: library.empty

    width: 248
    color: theme.surface

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: sideBar.theme.border
    }

    // The sections scroll when folders fill them down to the boxes below.
    Flickable {
        id: sections

        anchors.top: parent.top
        anchors.bottom: lower.top
        anchors.bottomMargin: 12
        width: parent.width
        contentWidth: width
        contentHeight: upper.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: upper

            x: 14
            y: 16
            width: sections.width - 28
            spacing: 2

            Text {
                text: "Tellwave"
                font.family: sideBar.theme.displayFamily
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                color: sideBar.theme.text
                bottomPadding: 12

                MouseArea {
                    id: homeLink

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sideBar.ctx.openWebsite("/")
                    ToolTip.visible: containsMouse
                    ToolTip.text: "Tellwave home"
                    ToolTip.delay: 500
                }
            }

            DeskSideEntry {
                theme: sideBar.theme
                label: "+ New script"
                onActivated: sideBar.library.newScript()
            }
            DeskSideEntry {
                theme: sideBar.theme
                label: "All scripts"
                count: sideBar.emptyLibrary ? "" : sideBar.library.totalCount
                selected: sideBar.library.section === DeskLibraryModel.Section.All
                onActivated: sideBar.library.showAll()
            }
            DeskSideEntry {
                visible: !sideBar.emptyLibrary
                theme: sideBar.theme
                label: "Recently edited"
                selected: sideBar.library.section === DeskLibraryModel.Section.Recent
                onActivated: sideBar.library.showRecent()
            }
            DeskSideEntry {
                visible: !sideBar.emptyLibrary
                theme: sideBar.theme
                label: "Studio"
                dot: true
                onActivated: sideBar.ctx.navigate("/studio")
            }
            DeskSideEntry {
                visible: !sideBar.emptyLibrary
                theme: sideBar.theme
                label: "AI voices & podcasts"
                tip: "Have a script read aloud by AI voices, or made into a podcast"
                onActivated: sideBar.ctx.navigate("/machine/packs")
            }
            DeskSideEntry {
                visible: !sideBar.emptyLibrary
                theme: sideBar.theme
                label: "Content Machine"
                onActivated: sideBar.ctx.navigate("/machine")
            }

            DeskCaption {
                visible: !sideBar.emptyLibrary && sideBar.library.folders.length > 0
                theme: sideBar.theme
                text: "FOLDERS"
                topPadding: 18
                bottomPadding: 6
                leftPadding: 12
            }
            DeskFolderList {
                library: sideBar.library
                theme: sideBar.theme
            }

            Item {
                width: parent.width
                height: 6
            }
            DeskSideEntry {
                id: newFolderEntry

                visible: !folderField.visible
                theme: sideBar.theme
                label: "+ New folder"
                onActivated: folderField.start()
            }
            DeskField {
                id: folderField

                function start() {
                    text = ""
                    visible = true
                    forceActiveFocus()
                }

                visible: false
                width: parent.width
                theme: sideBar.theme
                placeholderText: "Folder name"
                Keys.onReturnPressed: if (sideBar.library.addFolder(text)) visible = false
                Keys.onEnterPressed: if (sideBar.library.addFolder(text)) visible = false
                Keys.onEscapePressed: visible = false
                onActiveFocusChanged: if (!activeFocus) visible = false
            }
        }
    }

    Column {
        id: lower

        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        x: 14
        width: parent.width - 28
        spacing: 8

        FeaturePanel {
            width: parent.width
            ctx: sideBar.ctx
            place: WindowContext.DeskAccount
        }
        FeaturePanel {
            width: parent.width
            ctx: sideBar.ctx
            place: WindowContext.DeskFeedback
        }
        Item {
            width: parent.width
            height: 4
        }
        DeskCaption {
            theme: sideBar.theme
            text: "DEVICES"
            leftPadding: 12
        }
        FeaturePanel {
            width: parent.width
            ctx: sideBar.ctx
            place: WindowContext.DeskDevices
        }
    }
}
