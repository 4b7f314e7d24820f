global integer x
x = 5
global function f()
  return 7
end function
