// The variable slots of the trace display (below its prompt row): which variable each slot
// shows, how old it is and what was drawn there.
#pragma once

// Clears every slot (the first time the display is shown).
void trace_slots_reset();
// The display was redrawn from scratch: every slot's variable is drawn again in full.
void trace_slots_forget_drawn();
void trace_slots_redraw();
