/*
 * Renders the box's text afresh on each call, leaving the count as it is until sent() runs.
 */
#include "app/SendBoxTemplates.h"

#include "automation/SendTemplate.h"
#include "widgets/SendBox.h"

QByteArray SendBoxTemplates::compose(SendBox& box, TextEncoding encoding) const
{
    try {
        TemplateContext context;
        // With count at 0, the first send renders 1.
        context.counter = count + 1;
        return SendTemplate::parse(box.text(), encoding).render(context);
    } catch (const TemplateError& error) {
        box.setSelection(int(error.at), int(error.length));
        throw;
    }
}
