#include "CloseOnSignal.h"
#include "Unit1.h"
#include "WindowIcon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(OrvanelIcon());
    TForm1 form;
    CloseOnTerminationSignals(&form);
    form.show();
    return app.exec();
}
