import QtQuick

// Whether this device is signed in or paired, with the ways to do either.
Row {
    id: line

    signal navigate(string address)

    spacing: 6
    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: "#6b6b70" }
    Text { text: "Not signed in ·"; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
    PrompterLink { text: "Sign in"; to: "/prompter/settings"; onNavigate: address => line.navigate(address) }
    Text { text: "or"; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
    PrompterLink { text: "pair with desktop"; to: "/prompter/pair"; onNavigate: address => line.navigate(address) }
}
