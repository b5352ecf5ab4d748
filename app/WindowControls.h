// The controls of each page's bottom row: built and laid out by the window
// (TForm1), used by the parts that act for it. The page's panes, send box
// and send group are its TrafficPage's.
#pragma once

class ElidingLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioGroup;

struct ClientControls
{
    QLineEdit* EditCliAdr = nullptr;
    QLabel* LabelCliAdr = nullptr;
    QLineEdit* EditCliPort = nullptr;
    QLabel* LabelCliPort = nullptr;
    QLineEdit* EditCliFromPort = nullptr;
    QLabel* LabelCliFromPort = nullptr;
    RadioGroup* RadioGroupCliProto = nullptr;
    QPushButton* ButtonConn = nullptr;
};

struct ServerControls
{
    QComboBox* CBoxSrvAdr = nullptr;
    QLabel* LabelSrvAdr = nullptr;
    QLineEdit* EditSrvPort = nullptr;
    QLabel* LabelSrvPort = nullptr;
    QComboBox* CBoxSrvConn = nullptr;
    ElidingLabel* LabelSrvConn = nullptr;
    RadioGroup* RadioGroupSrvProto = nullptr;
    QPushButton* ButtonSrvList = nullptr;
};
