#include "SendBoxTemplates.h"

#include "SendBox.h"
#include "SendTemplate.h"

QByteArray SendBoxTemplates::compose(SendBox& box, TextEncoding encoding) const
{
    try {
        TemplateContext context;
        context.counter = count + 1;
        return SendTemplate::parse(box.text(), encoding).render(context);
    } catch (const TemplateError& error) {
        box.setSelection(int(error.at), int(error.length));
        throw;
    }
}
