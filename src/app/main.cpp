/*
 * Starts the application and queues Event_Opening to run once the event loop turns.
 */
#include "app/application.h"
#include "system/memorytuning.h"

#include <QTimer>

int main(int argc, char **argv)
{
    sorrelin::keepfreedmemory();
    sorrelin::App app(argc, argv);
    QTimer::singleShot(0, &app, [&app] { app.Event_Opening(); });
    return app.exec();
}
