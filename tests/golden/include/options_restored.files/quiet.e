without warning
integer q1
