#pragma once
#error "Services are shared with kelvora-cli and must not use Qt Widgets: move this code to src/forms/."
